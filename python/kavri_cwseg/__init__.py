"""Chinese word segmentation with libkavri_cwseg (friso).

>>> import kavri_cwseg
>>> seg = kavri_cwseg.Segmenter()            # the installed configuration
>>> seg.cut("我们都是中国人")
['我们', '都是', '中国人']
>>> seg.tokenize("我们都是中国人")           # (word, start, end) in the str
[('我们', 0, 2), ('都是', 2, 4), ('中国人', 4, 7)]
>>> seg.frequencies("讲座持续了两个小时。讲座很好。")
{'。': 2, '两个': 1, '了': 1, '小时': 1, '很好': 1, '持续': 1, '讲座': 2}
>>> seg.cut_many(["我们都是中国人", "讲座很好。"], jobs=0)  # every core, no GIL
[['我们', '都是', '中国人'], ['讲座', '很好', '。']]
>>> seg.frequencies_many(["讲座很好。", "讲座持续了两个小时。"])["讲座"]
2
>>> kavri_cwseg.cut("中国\\0人民")  # a default Segmenter
['中国', '人民']

cut() and frequencies() give what `cwseg --format words` and `cwseg -F tsv`
give for the same text.  The engine is loaded once per process; see
Segmenter.  kavri_cwseg.dask runs the same over many files on a Dask
cluster.
"""
import threading

from ._kavri_cwseg import Segmenter

__all__ = ["Segmenter", "cut", "tokenize", "frequencies"]
__version__ = "1.0.0"

_default = None
_default_lock = threading.Lock()


def _default_segmenter():
    global _default
    with _default_lock:
        if _default is None:
            _default = Segmenter()
        return _default


def cut(text, *, drop_digits=False, drop_alpha=False, drop_alnum=False):
    """Segmenter().cut(text, ...) with one Segmenter of the default
    configuration, made on first use."""
    return _default_segmenter().cut(text, drop_digits=drop_digits, drop_alpha=drop_alpha,
                                    drop_alnum=drop_alnum)


def tokenize(text, *, drop_digits=False, drop_alpha=False, drop_alnum=False):
    """Segmenter().tokenize(text, ...) with one Segmenter of the default
    configuration, made on first use: every word as (word, start, end), so
    that text[start:end] is where it stands."""
    return _default_segmenter().tokenize(text, drop_digits=drop_digits, drop_alpha=drop_alpha,
                                         drop_alnum=drop_alnum)


def frequencies(text, *, drop_digits=False, drop_alpha=False, drop_alnum=False):
    """Segmenter().frequencies(text, ...) with one Segmenter of the default
    configuration, made on first use."""
    return _default_segmenter().frequencies(text, drop_digits=drop_digits, drop_alpha=drop_alpha,
                                            drop_alnum=drop_alnum)

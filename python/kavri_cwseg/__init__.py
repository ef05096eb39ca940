"""Chinese word segmentation with libkavri_cwseg (friso).

    import kavri_cwseg
    seg = kavri_cwseg.Segmenter()           # the installed configuration
    seg.cut("我们都是中国人")                 # ['我们', '都', '是', '中国人']
    seg.tokenize("我们都是中国人")            # [('我们', 0, 2), ('都是', 2, 4), ...]
    seg.frequencies("讲座持续了两个小时。讲座很好。")  # {word: count}
    seg.cut_many(lines, jobs=0)             # on every core, without the GIL
    kavri_cwseg.cut(text)                   # through a default Segmenter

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

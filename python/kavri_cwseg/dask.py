"""kavri_cwseg on a Dask cluster, for jobs that outgrow one machine.

    from dask.distributed import Client
    from kavri_cwseg.dask import word_frequencies, segment_files
    client = Client("tcp://scheduler:8786")        # or a LocalCluster
    counts = word_frequencies(["a.txt", "b.txt"])  # cwseg --lines --total
    paths = segment_files(["a.txt"], "out/")       # cwseg --format words

Every line of every file is one piece, as cwseg --lines cuts it.  Files are
split into blocks of whole lines (block_size bytes or so), so that one large
file also spreads over the workers.  Each worker process keeps its engine,
loaded with the configuration named here (None: the one installed with the
module on that worker); a later job that names another configuration
reloads the workers' engines (Segmenter.reload) once their running tasks
are done.  The files, out_dir, config and user_dict must be
readable at the same path on every worker (a shared file system); relative
paths are made absolute here, on the client.  Input is UTF-8 (a byte-order
mark is dropped); a line of ill-formed UTF-8 raises ValueError naming its
file and byte offset.  A task lost with a worker is run again by Dask, and
the result is the same.
"""
import contextlib
import itertools
import os
import sys
import threading
from collections import Counter

import distributed

from . import Segmenter

__all__ = ["BLOCK_SIZE", "word_frequencies", "segment_files"]

# Bytes of lines that one task segments: seconds of work at friso's speed.
BLOCK_SIZE = 4 << 20

# Lines that one call of the library segments.
_BATCH = 512

_UTF8_MARK = b"\xef\xbb\xbf"
_UTF16_MARKS = (b"\xff\xfe", b"\xfe\xff")

# The Segmenter of this (worker) process, the configuration its engine holds,
# and how many tasks segment with it now.  A task that names another
# configuration waits for those to end and reloads the engine, so a task
# never sees two engines and a worker's configuration follows its tasks.
_state = threading.Condition()
_current = None
_current_key = None
_users = 0


@contextlib.contextmanager
def _segmenter(config, user_dict):
    global _current, _current_key, _users
    key = (config, user_dict)
    with _state:
        while _users and _current_key != key:
            _state.wait()
        user_dict = list(user_dict) or None
        if _current is None:
            _current = Segmenter(config, user_dict=user_dict)
        elif _current_key != key:
            _current.reload(config, user_dict=user_dict)
        _current_key = key
        _users += 1
    try:
        yield _current
    finally:
        with _state:
            _users -= 1
            _state.notify_all()


def _lines(path, start, end):
    """(byte offset, text) of every line of `path` that starts in
    [start, end), without its line terminator, as cwseg --lines cuts it.  A
    line starts at 0 and after every line feed."""
    with open(path, "rb") as f:
        if start > 0:
            f.seek(start - 1)
            f.readline()  # the rest of the line that started before the block
        offset = f.tell()
        while offset < end:
            line = f.readline()
            if not line:
                break
            size = len(line)
            skip = 0
            if offset == 0 and line.startswith(_UTF16_MARKS):
                raise ValueError(f"{path}: UTF-16 text: kavri_cwseg.dask reads UTF-8")
            if offset == 0 and line.startswith(_UTF8_MARK):
                skip = len(_UTF8_MARK)  # a byte-order mark is not text
            if line.endswith(b"\n"):
                line = line[:-2] if line.endswith(b"\r\n") else line[:-1]
            try:
                yield offset, line[skip:].decode("utf-8")
            except UnicodeDecodeError as error:
                raise ValueError(f"{path}: ill-formed UTF-8 text at byte offset "
                                 f"{offset + skip + error.start}") from None
            offset += size


def _batches(path, start, end):
    """The lines of a block, _BATCH lines at a time: one call of the library
    segments a batch, and a batch's words are all that is held at once."""
    batch = []
    for _, line in _lines(path, start, end):
        batch.append(line)
        if len(batch) == _BATCH:
            yield batch
            batch = []
    if batch:
        yield batch


def count_block(path, start, end, config, user_dict, options):
    """The summed word frequencies of the lines of a block."""
    counts = Counter()
    with _segmenter(config, user_dict) as seg:
        for batch in _batches(path, start, end):
            counts.update(itertools.chain.from_iterable(seg.cut_many(batch, jobs=1, **options)))
    return dict(counts)


def segment_block(path, start, end, config, user_dict, options):
    """The lines of a block in --format words layout: each line's words
    joined by a blank, one output line per input line."""
    with _segmenter(config, user_dict) as seg:
        return "".join(" ".join(words) + "\n"
                       for batch in _batches(path, start, end)
                       for words in seg.cut_many(batch, jobs=1, **options))


def write_file(path, *blocks):
    """Writes the blocks, in order, to `path` through a temporary file, so
    that a task run again replaces a whole file; returns path."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = f"{path}.tmp-{os.getpid()}-{threading.get_ident()}"
    with open(temporary, "w", encoding="utf-8", newline="") as out:
        for block in blocks:
            out.write(block)
    os.replace(temporary, path)
    return path


def _paths(paths):
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    return [os.path.abspath(os.fsdecode(path)) for path in paths]


def _blocks(path, block_size):
    size = os.path.getsize(path)
    return [(start, min(start + block_size, size)) for start in range(0, size, block_size)]


def _settings(config, user_dict, drop_digits, drop_alpha, drop_alnum, block_size):
    if not isinstance(block_size, int) or block_size <= 0:
        raise ValueError("block_size must be a positive number of bytes")
    config = None if config is None else os.path.abspath(os.fspath(config))
    user_dict = tuple(_paths(user_dict)) if user_dict is not None else ()
    options = {"drop_digits": drop_digits, "drop_alpha": drop_alpha, "drop_alnum": drop_alnum}
    return config, user_dict, options


def _wait(futures, progress):
    """Dask's progress bar until the futures are done, where there is a
    terminal (progress None) or when asked."""
    if progress is None:
        progress = sys.stdout.isatty()
    if progress and futures:
        distributed.progress(futures)


def word_frequencies(paths, *, client=None, config=None, user_dict=None, drop_digits=False,
                     drop_alpha=False, drop_alnum=False, block_size=BLOCK_SIZE, progress=None):
    """The frequencies of the words of every line of every file, as
    `cwseg --lines --total` counts them, computed on the Dask cluster of
    `client` (None: the current client).  A dict {word: count} in str order,
    which is the library's order (the UTF-8 bytes of the words).

    paths: a file or an iterable of files.  config, user_dict and the drop_*
    options are those of Segmenter and Segmenter.cut.  block_size: about how
    many bytes of lines one task segments.  progress: whether to show Dask's
    progress bar (None: when standard output is a terminal)."""
    client = client or distributed.default_client()
    config, user_dict, options = _settings(config, user_dict, drop_digits, drop_alpha,
                                           drop_alnum, block_size)
    futures = []
    for path in _paths(paths):
        for start, end in _blocks(path, block_size):
            futures.append(client.submit(count_block, path, start, end, config, user_dict,
                                         options, pure=False))
    _wait(futures, progress)
    total = Counter()
    for _, counts in distributed.as_completed(futures, with_results=True):
        total.update(counts)
    return dict(sorted(total.items()))


def segment_files(paths, out_dir, *, client=None, config=None, user_dict=None, drop_digits=False,
                  drop_alpha=False, drop_alnum=False, block_size=BLOCK_SIZE, progress=None):
    """Writes, for each file of `paths`, a file of the same base name in
    `out_dir` holding its lines in `cwseg --format words` layout (each line's
    words joined by a blank, an empty line for an empty one), segmented on
    the Dask cluster of `client` (None: the current client); returns the
    paths written, in the order of `paths`.  The other arguments are those
    of word_frequencies.  ValueError when two inputs share a base name or an
    output would replace its input."""
    client = client or distributed.default_client()
    config, user_dict, options = _settings(config, user_dict, drop_digits, drop_alpha,
                                           drop_alnum, block_size)
    out_dir = os.path.abspath(os.fspath(out_dir))
    inputs = _paths(paths)
    outputs = [os.path.join(out_dir, os.path.basename(path)) for path in inputs]
    if len(set(outputs)) != len(outputs):
        raise ValueError("two inputs have the same base name, so one output would replace another")
    for path, output in zip(inputs, outputs):
        if os.path.exists(output) and os.path.samefile(path, output):
            raise ValueError(f"{output} would replace its own input")
    written, tasks = [], []
    for path, output in zip(inputs, outputs):
        blocks = [client.submit(segment_block, path, start, end, config, user_dict, options,
                                pure=False)
                  for start, end in _blocks(path, block_size)]
        written.append(client.submit(write_file, output, *blocks, pure=False))
        tasks += blocks + written[-1:]
    _wait(tasks, progress)
    del tasks
    return client.gather(written)

// kavri_cwseg._kavri_cwseg: the Segmenter class over the library's public
// UTF-8 calls.  Python's text goes to the library as UTF-8 and its words
// come back as str; the interpreter's lock is released while the library
// segments a text long enough to gain from it, so Python threads segment
// at the same time.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config_dirs.h"
#include "engine.h"
#include "processors.h"
#include "segment.h"
#include "user_dict.h"

namespace py = pybind11;

namespace pycwseg {
namespace {

// The text size from which a call segments without the interpreter's lock
// (see release_bytes).
constexpr size_t kReleaseBytes = 512;

// The UTF-8 bytes of `text`: TypeError when it is not a str, Python's
// UnicodeEncodeError for a lone surrogate, which UTF-8 cannot hold.
py::bytes Utf8Of(py::handle text, const std::string &what) {
  if (!PyUnicode_Check(text.ptr())) {
    throw py::type_error(what + " must be str, not " + Py_TYPE(text.ptr())->tp_name);
  }
  PyObject *bytes = PyUnicode_AsUTF8String(text.ptr());
  if (bytes == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::bytes>(bytes);
}

std::string_view View(const py::bytes &bytes) {
  return std::string_view(PyBytes_AS_STRING(bytes.ptr()),
                          static_cast<size_t>(PyBytes_GET_SIZE(bytes.ptr())));
}

// A path argument: str or os.PathLike, as UTF-8.
std::string PathOf(py::handle path, const std::string &what) {
  PyObject *fspath = PyOS_FSPath(path.ptr());
  if (fspath == nullptr) throw py::error_already_set();
  const py::object owned = py::reinterpret_steal<py::object>(fspath);
  if (!PyUnicode_Check(fspath)) throw py::type_error(what + " must be a str path, not bytes");
  return std::string(View(Utf8Of(fspath, what)));
}

// The configuration directory as kavri_cwseg_init takes it; an empty name
// would be the root folder.
std::string DirectoryOf(const py::object &config) {
  const std::string dir = PathOf(config, "config");
  if (dir.empty()) throw py::value_error("config must name a directory (None: the default one)");
  return configkit::AsDirectory(dir);
}

std::vector<std::string> PathsOf(const py::object &paths) {
  std::vector<std::string> out;
  if (paths.is_none()) return out;
  if (PyUnicode_Check(paths.ptr()) || py::hasattr(paths, "__fspath__")) {
    out.push_back(PathOf(paths, "user_dict"));  // one file
    return out;
  }
  for (const py::handle path : paths) out.push_back(PathOf(path, "user_dict item"));
  return out;
}

// The code points of a short word of UTF-8 (the library's words of text
// that came from a str are well-formed), and the largest; false when the
// word is longer than `points` holds, or a lead byte or a continuation
// byte is not one (Python's decoder then says what is wrong).
bool CodePoints(const unsigned char *word, uint32_t length, std::array<Py_UCS4, 32> &points,
                size_t &count, Py_UCS4 &largest) {
  count = 0;
  largest = 0;
  for (uint32_t i = 0; i < length; ++count) {
    if (count == points.size()) return false;
    const unsigned char lead = word[i];
    if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4)) return false;
    const int size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + size > length) return false;
    Py_UCS4 point = size == 1 ? lead : lead & (0x7F >> size);
    for (int k = 1; k < size; ++k) {
      if ((word[i + k] & 0xC0) != 0x80) return false;
      point = (point << 6) | (word[i + k] & 0x3F);
    }
    if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    points[count] = point;
    largest = std::max(largest, point);
    i += size;
  }
  return true;
}

// A str made straight from the library's UTF-8 word, without Python's
// general decoder for the usual short word.
py::str WordOf(const void *word, uint32_t length) {
  const auto *bytes = static_cast<const unsigned char *>(word == nullptr ? "" : word);
  std::array<Py_UCS4, 32> points;
  size_t count;
  Py_UCS4 largest;
  PyObject *text;
  if (CodePoints(bytes, length, points, count, largest)) {
    text = PyUnicode_New(static_cast<Py_ssize_t>(count), largest);
    if (text != nullptr) {
      const int kind = PyUnicode_KIND(text);
      void *data = PyUnicode_DATA(text);
      for (size_t i = 0; i < count; ++i) PyUnicode_WRITE(kind, data, i, points[i]);
    }
  } else {
    text = PyUnicode_DecodeUTF8(reinterpret_cast<const char *>(bytes), length, nullptr);
  }
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// Every word of the pieces in order.
py::list ListOf(const std::vector<raw_words_t> &pieces) {
  uint64_t count = 0;
  for (const raw_words_t &words : pieces) count += words.size();
  py::list list(static_cast<size_t>(count));
  size_t i = 0;
  for (const raw_words_t &words : pieces) {
    for (const kavri_cwseg_rawword_t &item : words) {
      PyList_SET_ITEM(list.ptr(), i++, WordOf(item.word, item.length).release().ptr());
    }
  }
  return list;
}

// The str of every word of one thread's vocabulary, by number, made as
// CutMany's texts first meet them.
using word_table_t = std::vector<py::str>;

py::list ListOf(const coded_words_t &coded, word_table_t &table) {
  for (const std::string_view word : coded.first_met) {
    table.push_back(WordOf(word.data(), static_cast<uint32_t>(word.size())));
  }
  py::list list(coded.numbers.size);
  size_t i = 0;
  for (const uint32_t number : coded.numbers) {
    PyList_SET_ITEM(list.ptr(), i++, py::object(table[number]).release().ptr());
  }
  return list;
}

// Segments without the interpreter's lock a text of at least this many
// bytes: for a shorter one, taking the lock back costs more than other
// threads gain (bench/python_bench.py, measure "release").
std::atomic<size_t> release_bytes{kReleaseBytes};

// The interpreter's lock released for the life of the scope when `size`
// bytes are worth it.
class release_for_t {
 public:
  explicit release_for_t(size_t size) {
    if (size >= release_bytes.load(std::memory_order_relaxed)) state_ = PyEval_SaveThread();
  }
  release_for_t(const release_for_t &) = delete;
  release_for_t &operator=(const release_for_t &) = delete;
  ~release_for_t() {
    if (state_ != nullptr) PyEval_RestoreThread(state_);
  }

 private:
  PyThreadState *state_ = nullptr;
};

// The texts of cut_many() and frequencies_many(): the str objects, checked
// when taken, and their UTF-8, made a run at a time by Prepare() while the
// library's threads segment the runs before.
class texts_t {
 public:
  texts_t(const py::object &texts, const char *call) : call_(call) {
    if (PyUnicode_Check(texts.ptr()) || PyBytes_Check(texts.ptr()) ||
        PyByteArray_Check(texts.ptr())) {
      throw py::type_error(call_ + "() texts must be an iterable of str, not " +
                           Py_TYPE(texts.ptr())->tp_name);
    }
    for (const py::handle text : texts) {
      if (!PyUnicode_Check(text.ptr())) {
        throw py::type_error(Name(objects_.size()) + " must be str, not " +
                             Py_TYPE(text.ptr())->tp_name);
      }
      objects_.push_back(py::reinterpret_borrow<py::object>(text));
    }
    utf8_.resize(objects_.size());
    views_.resize(objects_.size());
  }

  // The UTF-8 of texts [begin, end), called without the interpreter's lock.
  void Prepare(size_t begin, size_t end) {
    const py::gil_scoped_acquire locked;
    for (size_t i = begin; i < end; ++i) {
      // A str, checked when taken: only a lone surrogate fails here.
      PyObject *bytes = PyUnicode_AsUTF8String(objects_[i].ptr());
      if (bytes == nullptr) throw py::error_already_set();
      utf8_[i] = py::reinterpret_steal<py::object>(bytes);
      views_[i] =
          std::string_view(PyBytes_AS_STRING(bytes), static_cast<size_t>(PyBytes_GET_SIZE(bytes)));
    }
  }

  const std::vector<std::string_view> &Views() const { return views_; }

 private:
  std::string Name(size_t i) const { return call_ + "() texts[" + std::to_string(i) + "]"; }

  std::string call_;
  std::vector<py::object> objects_;
  std::vector<py::object> utf8_;  // bytes, or None until prepared
  std::vector<std::string_view> views_;
};

unsigned ThreadsOf(long jobs, const char *call) {
  if (jobs < 0) throw py::value_error(std::string(call) + "() jobs must be 0 (every core) or more");
  return jobs == 0 ? configkit::AvailableProcessors() : static_cast<unsigned>(jobs);
}

py::tuple TupleOf(const std::vector<std::string> &texts) {
  py::tuple tuple(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) tuple[i] = py::str(texts[i]);
  return tuple;
}

kavri_cwseg_options_t Options(bool drop_digits, bool drop_alpha, bool drop_alnum) {
  return kavri_cwseg_options_t{drop_digits, drop_alpha, drop_alnum};
}

class segmenter_t {
 public:
  segmenter_t(const py::object &config, const py::object &user_dict) {
    config_.dir = config.is_none() ? DefaultConfigDir() : DirectoryOf(config);
    config_.user_dicts = PathsOf(user_dict);
    const py::gil_scoped_release unlocked;  // loading takes a while; OpenHandle has its own lock
    handle_ = OpenHandle(config_);
  }

  py::list Cut(const py::object &text, bool drop_digits, bool drop_alpha, bool drop_alnum) const {
    const py::bytes utf8 = Utf8Of(text, "cut() argument 'text'");
    const std::string_view view = View(utf8);
    const kavri_cwseg_options_t options = Options(drop_digits, drop_alpha, drop_alnum);
    std::vector<raw_words_t> words;
    {
      const release_for_t unlocked(view.size());
      words = pycwseg::Cut(handle_.get(), options, view);
    }
    return ListOf(words);
  }

  py::list Tokenize(const py::object &text, bool drop_digits, bool drop_alpha,
                    bool drop_alnum) const {
    const py::bytes utf8 = Utf8Of(text, "tokenize() argument 'text'");
    const std::string_view view = View(utf8);
    const kavri_cwseg_options_t options = Options(drop_digits, drop_alpha, drop_alnum);
    std::vector<std::pair<size_t, spans_t>> pieces;
    {
      const release_for_t unlocked(view.size());
      pieces = pycwseg::Tokenize(handle_.get(), options, view);
    }
    size_t count = 0;
    for (const auto &piece : pieces) count += piece.second.size();
    code_points_t code_points(view);
    py::list list(count);
    size_t i = 0;
    for (const auto &[offset, spans] : pieces) {
      for (const kavri_cwseg_span_t &item : spans) {
        const uint64_t start = code_points.IndexOf(offset + item.start);
        const uint64_t end = code_points.IndexOf(offset + item.end);
        py::tuple token = py::make_tuple(WordOf(item.word, item.length), start, end);
        PyList_SET_ITEM(list.ptr(), i++, token.release().ptr());
      }
    }
    return list;
  }

  py::dict Frequencies(const py::object &text, bool drop_digits, bool drop_alpha,
                       bool drop_alnum) const {
    const py::bytes utf8 = Utf8Of(text, "frequencies() argument 'text'");
    const std::string_view view = View(utf8);
    const kavri_cwseg_options_t options = Options(drop_digits, drop_alpha, drop_alnum);
    std::vector<frequencies_t> lists;
    bool ok;
    {
      const release_for_t unlocked(view.size());
      ok = pycwseg::Frequencies(handle_.get(), options, view, lists);
    }
    if (!ok) throw std::runtime_error("the library refused the text");
    py::dict counts;
    if (lists.size() == 1) {
      for (uint32_t i = 0; i < lists[0]->count; ++i) {
        const kavri_cwseg_wordfreq_t &item = lists[0]->items[i];
        counts[WordOf(item.word, item.length)] = py::int_(item.freq);
      }
    } else if (lists.size() > 1) {
      for (const auto &[word, count] : Merged(lists)) {
        counts[WordOf(word.data(), static_cast<uint32_t>(word.size()))] = py::int_(count);
      }
    }
    return counts;
  }

  py::list CutMany(const py::object &texts, long jobs, bool drop_digits, bool drop_alpha,
                   bool drop_alnum) const {
    const unsigned threads = ThreadsOf(jobs, "cut_many");
    texts_t in(texts, "cut_many");
    const kavri_cwseg_options_t options = Options(drop_digits, drop_alpha, drop_alnum);
    // The words go to Python on this thread, with the lock, as the texts
    // are done, while the library's threads segment the rest.
    std::vector<coded_words_t> results(in.Views().size());
    std::vector<word_table_t> tables(threads);
    py::list lists(in.Views().size());
    const auto hand_on = [&](size_t begin, size_t end) {
      const py::gil_scoped_acquire locked;
      for (size_t i = begin; i < end; ++i) {
        PyList_SET_ITEM(lists.ptr(), i,
                        ListOf(results[i], tables[results[i].thread]).release().ptr());
      }
    };
    {
      const py::gil_scoped_release unlocked;
      pycwseg::CutMany(
          handle_.get(), options, in.Views(), threads,
          [&](size_t begin, size_t end) { in.Prepare(begin, end); }, results, hand_on);
    }
    return lists;
  }

  py::dict FrequenciesMany(const py::object &texts, long jobs, bool drop_digits, bool drop_alpha,
                           bool drop_alnum) const {
    const unsigned threads = ThreadsOf(jobs, "frequencies_many");
    texts_t in(texts, "frequencies_many");
    const kavri_cwseg_options_t options = Options(drop_digits, drop_alpha, drop_alnum);
    std::vector<std::pair<std::string, uint64_t>> sums;
    {
      const py::gil_scoped_release unlocked;
      sums = pycwseg::FrequenciesMany(handle_.get(), options, in.Views(), threads,
                                      [&](size_t begin, size_t end) { in.Prepare(begin, end); });
    }
    py::dict counts;
    for (const auto &[word, count] : sums) {
      counts[WordOf(word.data(), static_cast<uint32_t>(word.size()))] = py::int_(count);
    }
    return counts;
  }

  void Reload(const py::object &config, const py::object &user_dict) {
    configuration_t next;
    next.dir = config.is_none() ? DefaultConfigDir() : DirectoryOf(config);
    next.user_dicts = PathsOf(user_dict);
    {
      const py::gil_scoped_release unlocked;  // other threads cut on the old engine meanwhile
      ReloadEngine(handle_.get(), next, {});
    }
    config_ = std::move(next);
  }

  void AddWords(const py::object &words) {
    if (PyUnicode_Check(words.ptr())) {
      throw py::type_error("add_words() takes an iterable of words, not one str");
    }
    std::vector<std::string> added;
    for (const py::handle word : words) {
      added.push_back(std::string(
          View(Utf8Of(word, "add_words() words[" + std::to_string(added.size()) + "]"))));
    }
    std::vector<configkit::user_word_t> checked;  // named by their place in this call
    std::string error;
    if (!configkit::AddUserWords(added, checked, error))
      throw load_error_t("add_words(): " + error);
    const py::gil_scoped_release unlocked;
    AddToEngine(handle_.get(), added);
  }

  const configuration_t &Configuration() const { return config_; }

 private:
  configuration_t config_;
  handle_ptr handle_;
};

constexpr char kModuleDoc[] =
    "The native part of kavri_cwseg: the Segmenter class over libkavri_cwseg's\n"
    "UTF-8 calls.  Import kavri_cwseg, not this module.";

constexpr char kSegmenterDoc[] =
    "Segmenter(config=None, *, user_dict=None)\n"
    "\n"
    "Chinese word segmentation with libkavri_cwseg (friso).\n"
    "\n"
    "config: the directory of friso.ini (str or os.PathLike); None for the\n"
    "    configuration installed with the module (the build tree's in a build).\n"
    "user_dict: a user lexicon file, or an iterable of them (UTF-8, one word a\n"
    "    line, '#' starts a comment line), added to config's lexicon as\n"
    "    cwseg --user-dict adds them.\n"
    "\n"
    "The engine is loaded once per process, by the first Segmenter: every\n"
    "later Segmenter must name the same configuration and user words, else\n"
    "RuntimeError says which configuration is loaded (reload() changes it).  OSError when the\n"
    "configuration does not load, with why; once the library failed to load\n"
    "one, no Segmenter can be made in the process.\n"
    "\n"
    "A Segmenter may be used by many threads at once; the library segments\n"
    "a text of 512 bytes or more, and the texts of cut_many() and\n"
    "frequencies_many(), without the interpreter's lock.  reload() and\n"
    "add_words() change the engine of the whole process without a restart.";

constexpr char kReloadDoc[] =
    "reload(config=None, *, user_dict=None)\n"
    "\n"
    "Loads a new engine from config and user_dict (as Segmenter() takes them)\n"
    "and makes it the engine of every Segmenter of the process; later\n"
    "Segmenters must name this configuration.  The interpreter's lock is\n"
    "released while it loads: other threads go on cutting with the old engine,\n"
    "and a call in flight keeps it until it returns.  Words added with\n"
    "add_words() are dropped.  OSError, with the engine left as it was, when\n"
    "the configuration does not load.";

constexpr char kAddWordsDoc[] =
    "add_words(words)\n"
    "\n"
    "Adds the str words of the iterable words to the engine's lexicon (jieba's\n"
    "add_word, for many at once): reloads the loaded configuration with the\n"
    "words added so far and these, checked and folded as user_dict lines are\n"
    "(OSError names a bad one).  It costs a whole reload, so add words in one\n"
    "call rather than one by one.  Releases the interpreter's lock like\n"
    "reload().";

constexpr char kCutDoc[] =
    "cut(text, *, drop_digits=False, drop_alpha=False, drop_alnum=False) -> list[str]\n"
    "\n"
    "Every word of text in order.  A line gives exactly what\n"
    "`cwseg --format words` prints for it; a text of several lines is one\n"
    "piece, as a file is for `cwseg --raw`: the library joins its lines, and a\n"
    "line break that it keeps is the word '\\n'.  The text's final line\n"
    "terminator ('\\n' or '\\r\\n') is not part of it, as for cwseg's files, so\n"
    "a line read from a file gives the words of that line.  Words come back\n"
    "as friso folds them (Latin in lower case, full width as half width).  A\n"
    "NUL separates pieces that are segmented one by one, as if it were a line\n"
    "break that is never kept: the words of every piece, in order.\n"
    "\n"
    "drop_digits drops words made only of digits and dots, drop_alpha those\n"
    "made only of letters, drop_alnum those made only of letters, digits and\n"
    "dots (cwseg --clr-digit, --clr-alpha, --clr-alnum).\n"
    "\n"
    "TypeError when text is not a str; UnicodeEncodeError when it holds a\n"
    "lone surrogate, which UTF-8 cannot carry.\n"
    "\n"
    ">>> seg.cut(\"他买了3.5公斤苹果\", drop_digits=True)\n"
    "['他', '买了', '公斤', '苹果']\n"
    ">>> seg.cut(\"中国人\\n\")               # a line read from a file\n"
    "['中国人']\n"
    ">>> seg.cut(\"正常\\0违禁词\")\n"
    "['正常', '违禁', '词']";

constexpr char kTokenizeDoc[] =
    "tokenize(text, *, drop_digits=False, drop_alpha=False, drop_alnum=False)"
    " -> list[tuple[str, int, int]]\n"
    "\n"
    "The words of cut(), each as (word, start, end): text[start:end] is where\n"
    "the word stands in text, in the str's own indices (code points), like\n"
    "jieba's tokenize but a list.  The place covers the characters that the\n"
    "word was made of, with the blanks and line breaks that the library\n"
    "dropped between them (a word may run across a line break), never those\n"
    "before or after it; a kept line break, the word '\\n', covers both\n"
    "characters of '\\r\\n'.  The word itself is folded (lower case, half\n"
    "width), so text[start:end] may differ from it.  Places follow one\n"
    "another without overlapping, except that friso's secondary split\n"
    "(friso.en_sseg = 1) gives the parts of a latin word, each inside the\n"
    "word's place, before the word.  The text, the options and the errors are\n"
    "those of cut(); after a NUL, places still count in the whole text.";

constexpr char kFrequenciesDoc[] =
    "frequencies(text, *, drop_digits=False, drop_alpha=False, drop_alnum=False)"
    " -> dict[str, int]\n"
    "\n"
    "Every distinct word of text with its count, in the library's order\n"
    "(ascending UTF-8 bytes of the words, which is str order): the words and\n"
    "counts of `cwseg -F tsv` for a file that holds the text.  The text, the\n"
    "options and the errors are those of cut().";

constexpr char kCutManyDoc[] =
    "cut_many(texts, jobs=0, *, drop_digits=False, drop_alpha=False, drop_alnum=False)"
    " -> list[list[str]]\n"
    "\n"
    "cut() of every text of the iterable texts, on jobs threads of the library\n"
    "(0: one per processor this process may run on), without the\n"
    "interpreter's lock; the word lists in the order of the texts.  TypeError\n"
    "when texts is a str or bytes, or names the first item that is not a str;\n"
    "ValueError for a negative jobs.";

constexpr char kFrequenciesManyDoc[] =
    "frequencies_many(texts, jobs=0, *, drop_digits=False, drop_alpha=False,"
    " drop_alnum=False) -> dict[str, int]\n"
    "\n"
    "The frequencies of the words of every text of the iterable texts, summed,\n"
    "in str order: `cwseg --lines --total` for a file of those lines.  Each\n"
    "text is cut as cut() cuts it; the counting runs in the library's threads\n"
    "as cut_many()'s does, and only the sums become Python objects.  The\n"
    "arguments and errors are those of cut_many().";

}  // namespace
}  // namespace pycwseg

PYBIND11_MODULE(_kavri_cwseg, m) {
  using pycwseg::segmenter_t;
  py::options options;
  options.disable_function_signatures();  // the docstrings carry them
  m.doc() = pycwseg::kModuleDoc;

  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const pycwseg::load_error_t &error) {
      PyErr_SetString(PyExc_OSError, error.what());
    } catch (const pycwseg::conflict_error_t &error) {
      PyErr_SetString(PyExc_RuntimeError, error.what());
    }
  });

  py::class_<segmenter_t> segmenter(m, "Segmenter", pycwseg::kSegmenterDoc);
  segmenter
      .def(py::init<const py::object &, const py::object &>(), py::arg("config") = py::none(),
           py::kw_only(), py::arg("user_dict") = py::none())
      .def("cut", &segmenter_t::Cut, pycwseg::kCutDoc, py::arg("text"), py::kw_only(),
           py::arg("drop_digits") = false, py::arg("drop_alpha") = false,
           py::arg("drop_alnum") = false)
      .def("tokenize", &segmenter_t::Tokenize, pycwseg::kTokenizeDoc, py::arg("text"),
           py::kw_only(), py::arg("drop_digits") = false, py::arg("drop_alpha") = false,
           py::arg("drop_alnum") = false)
      .def("frequencies", &segmenter_t::Frequencies, pycwseg::kFrequenciesDoc, py::arg("text"),
           py::kw_only(), py::arg("drop_digits") = false, py::arg("drop_alpha") = false,
           py::arg("drop_alnum") = false)
      .def("cut_many", &segmenter_t::CutMany, pycwseg::kCutManyDoc, py::arg("texts"),
           py::arg("jobs") = 0, py::kw_only(), py::arg("drop_digits") = false,
           py::arg("drop_alpha") = false, py::arg("drop_alnum") = false)
      .def("frequencies_many", &segmenter_t::FrequenciesMany, pycwseg::kFrequenciesManyDoc,
           py::arg("texts"), py::arg("jobs") = 0, py::kw_only(), py::arg("drop_digits") = false,
           py::arg("drop_alpha") = false, py::arg("drop_alnum") = false)
      .def("reload", &segmenter_t::Reload, pycwseg::kReloadDoc, py::arg("config") = py::none(),
           py::kw_only(), py::arg("user_dict") = py::none())
      .def("add_words", &segmenter_t::AddWords, pycwseg::kAddWordsDoc, py::arg("words"))
      .def_property_readonly(
          "config", [](const segmenter_t &self) { return self.Configuration().dir; },
          "The directory of friso.ini that this Segmenter names, ending with '/'.")
      .def_property_readonly(
          "user_dict",
          [](const segmenter_t &self) { return pycwseg::TupleOf(self.Configuration().user_dicts); },
          "The user lexicon files added to config's lexicon, in order.")
      .def("__repr__", [](const segmenter_t &self) {
        const pycwseg::configuration_t &config = self.Configuration();
        std::string text = "Segmenter(" + py::repr(py::str(config.dir)).cast<std::string>();
        if (!config.user_dicts.empty()) {
          text += ", user_dict=" +
                  py::repr(py::list(pycwseg::TupleOf(config.user_dicts))).cast<std::string>();
        }
        return text + ")";
      });
  segmenter.attr("__module__") = "kavri_cwseg";

  // For bench/python_bench.py: the text size from which cut() and
  // frequencies() release the interpreter's lock; sets it when given.
  m.def(
      "_release_bytes",
      [](std::optional<size_t> size) {
        if (size) pycwseg::release_bytes.store(*size);
        return pycwseg::release_bytes.load();
      },
      py::arg("size") = py::none());
}

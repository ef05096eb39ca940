// kavri_cwseg._kavri_cwseg: the Segmenter class over the library's public
// UTF-8 calls.  Python's text goes to the library as UTF-8 and its words
// come back as str; the interpreter's lock is released while the library
// segments, so Python threads segment at the same time.
#include <pybind11/pybind11.h>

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

// The UTF-8 bytes of `text`: TypeError when it is not a str, Python's
// UnicodeEncodeError for a lone surrogate, which UTF-8 cannot hold.
py::bytes Utf8Of(py::handle text, const std::string &what) {
  if (!PyUnicode_Check(text.ptr())) {
    // An int given to cut() reads: cut() argument 'text' must be str, not int.
    throw py::type_error(what + " must be str, not " + Py_TYPE(text.ptr())->tp_name);
  }
  // The call returns a new reference, which reinterpret_steal takes over below; borrowing it
  // instead would leak one bytes object per call.
  PyObject *bytes = PyUnicode_AsUTF8String(text.ptr());
  if (bytes == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::bytes>(bytes);
}

// Borrows the object's buffer without copying, so the caller must keep `bytes` alive as long as
// the view is used. The length comes from the object, so a NUL inside the text does not shorten
// the view.
std::string_view View(const py::bytes &bytes) {
  return std::string_view(PyBytes_AS_STRING(bytes.ptr()),
                          static_cast<size_t>(PyBytes_GET_SIZE(bytes.ptr())));
}

// A path argument: str or os.PathLike, as UTF-8.
std::string PathOf(py::handle path, const std::string &what) {
  PyObject *fspath = PyOS_FSPath(path.ptr());
  if (fspath == nullptr) throw py::error_already_set();
  // Owns the new reference that PyOS_FSPath returned, so it is released when the type check below
  // throws or Utf8Of fails.
  const py::object owned = py::reinterpret_steal<py::object>(fspath);
  if (!PyUnicode_Check(fspath)) throw py::type_error(what + " must be a str path, not bytes");
  // The bytes object is a temporary that lives to the end of this statement, long enough for
  // std::string to copy what the view points at.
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
  // A str is itself iterable, so a single path has to be caught before the loop: "a.dic" would
  // otherwise be taken as five paths of one character each.
  if (PyUnicode_Check(paths.ptr()) || py::hasattr(paths, "__fspath__")) {
    out.push_back(PathOf(paths, "user_dict"));  // one file
    return out;
  }
  for (const py::handle path : paths) out.push_back(PathOf(path, "user_dict item"));
  return out;
}

// `length` counts bytes, not characters. The null error argument of the decoder means strict:
// bytes that are not valid UTF-8 raise UnicodeDecodeError instead of being replaced. It creates a
// Python object, so the caller must hold the interpreter's lock.
py::str WordOf(const void *word, uint32_t length) {
  PyObject *text =
      PyUnicode_DecodeUTF8(word == nullptr ? "" : static_cast<const char *>(word), length, nullptr);
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

py::list ListOf(const raw_words_t &words) {
  py::list list(static_cast<size_t>(words.size()));
  size_t i = 0;
  for (const kavri_cwseg_rawword_t &item : words) {
    // PyList_SET_ITEM takes over the reference without adding one, hence release(). The list was
    // made at its full size with empty slots, and each slot must be filled before Python code gets
    // the list.
    PyList_SET_ITEM(list.ptr(), i++, WordOf(item.word, item.length).release().ptr());
  }
  return list;
}

// Copies the texts into new str objects, so what Python receives from the user_dict property stays
// as it was when a later Reload replaces config_.
py::tuple TupleOf(const std::vector<std::string> &texts) {
  py::tuple tuple(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) tuple[i] = py::str(texts[i]);
  return tuple;
}

// The braces fill the library's struct by position, so the order of the three flags here must
// match the order of its fields.
kavri_cwseg_options_t Options(bool drop_digits, bool drop_alpha, bool drop_alnum) {
  return kavri_cwseg_options_t{drop_digits, drop_alpha, drop_alnum};
}

// Holds one library handle and the configuration named for it. The segmenting methods share one
// pattern: turn the Python arguments into UTF-8 bytes and plain options with the interpreter's
// lock held, call the library with the lock released, then build the Python result once the inner
// block has ended and the lock is back. No Python object may be created or released inside those
// unlocked blocks.
class segmenter_t {
 public:
  segmenter_t(const py::object &config, const py::object &user_dict) {
    // Everything that touches Python objects is done before the lock is released: from here on
    // config_ holds plain strings. If OpenHandle throws, `unlocked` is destroyed during unwinding,
    // so the lock is held again when the exception becomes a Python one.
    config_.dir = config.is_none() ? DefaultConfigDir() : DirectoryOf(config);
    config_.user_dicts = PathsOf(user_dict);
    const py::gil_scoped_release unlocked;  // loading takes a while; OpenHandle has its own lock
    handle_ = OpenHandle(config_);
  }

  py::list Cut(const py::object &text, bool drop_digits, bool drop_alpha, bool drop_alnum) const {
    // Keeps the encoded text alive for the whole call. A bytes object is immutable, so the library
    // can read its buffer while other Python threads run.
    const py::bytes utf8 = Utf8Of(text, "cut() argument 'text'");
    const kavri_cwseg_options_t options = Options(drop_digits, drop_alpha, drop_alnum);
    // Declared outside the block so that the words outlive it and ListOf can read them with the
    // lock held.
    raw_words_t words;
    {
      const py::gil_scoped_release unlocked;
      // The qualified name is needed: inside the class, plain Cut would find this member and hide
      // the namespace's function.
      words = pycwseg::Cut(handle_.get(), options, View(utf8));
    }
    return ListOf(words);
  }

  py::list Tokenize(const py::object &text, bool drop_digits, bool drop_alpha,
                    bool drop_alnum) const {
    const py::bytes utf8 = Utf8Of(text, "tokenize() argument 'text'");
    const kavri_cwseg_options_t options = Options(drop_digits, drop_alpha, drop_alnum);
    spans_t spans;
    {
      const py::gil_scoped_release unlocked;
      pycwseg::Tokenize(handle_.get(), options, View(utf8), spans);
    }
    // The spans are byte offsets into the UTF-8 text, while Python slices by code point. In "a中"
    // the second character covers bytes 1 to 4, which become the indices 1 and 2.
    code_points_t code_points(View(utf8));
    py::list list(static_cast<size_t>(spans.size()));
    size_t i = 0;
    for (const kavri_cwseg_span_t &item : spans) {
      // Offsets do not simply ascend from call to call: with friso's secondary split the parts of
      // a latin word come before the word itself, so the word's start lies before the end of its
      // last part.
      const uint64_t start = code_points.IndexOf(item.start);
      const uint64_t end = code_points.IndexOf(item.end);
      py::tuple token = py::make_tuple(WordOf(item.word, item.length), start, end);
      PyList_SET_ITEM(list.ptr(), i++, token.release().ptr());
    }
    return list;
  }

  py::dict Frequencies(const py::object &text, bool drop_digits, bool drop_alpha,
                       bool drop_alnum) const {
    const py::bytes utf8 = Utf8Of(text, "frequencies() argument 'text'");
    const kavri_cwseg_options_t options = Options(drop_digits, drop_alpha, drop_alnum);
    frequencies_t list;
    bool ok;
    {
      const py::gil_scoped_release unlocked;
      ok = pycwseg::Frequencies(handle_.get(), options, View(utf8), list);
    }
    // Thrown after the block, with the lock held again; pybind11 turns std::runtime_error into
    // RuntimeError.
    if (!ok) throw std::runtime_error("the library refused the text");
    py::dict counts;
    // Testing `list` lets a successful call without a list give an empty dict. A dict keeps
    // insertion order, so the entries stay in the library's order.
    for (uint32_t i = 0; list && i < list->count; ++i) {
      const kavri_cwseg_wordfreq_t &item = list->items[i];
      counts[WordOf(item.word, item.length)] = py::int_(item.freq);
    }
    return counts;
  }

  py::list CutMany(const py::object &texts, long jobs, bool drop_digits, bool drop_alpha,
                   bool drop_alnum) const {
    // Checked before the cast to unsigned below, where -1 would become a huge thread count.
    if (jobs < 0) throw py::value_error("cut_many() jobs must be 0 (every core) or more");
    // Owns the encoded texts until the method returns; the views below point into these objects.
    // It also lets `texts` be a generator, which can be walked just once.
    std::vector<py::bytes> utf8;
    for (const py::handle text : texts) {
      // The size before the push is the index of the current item, so a bad third item is named
      // texts[2].
      utf8.push_back(Utf8Of(text, "cut_many() texts[" + std::to_string(utf8.size()) + "]"));
    }
    std::vector<std::string_view> views;
    views.reserve(utf8.size());
    for (const py::bytes &bytes : utf8) views.push_back(View(bytes));
    const kavri_cwseg_options_t options = Options(drop_digits, drop_alpha, drop_alnum);
    // The words go to Python on this thread, with the lock, as the texts
    // are done, while the library's threads segment the rest.
    std::vector<raw_words_t> results(views.size());
    // One empty slot per text. Slots are filled by index, so the result keeps the order of the
    // texts whichever of them is done first.
    py::list lists(views.size());
    // Handles the finished texts of the half-open range [begin, end): 2 and 5 fill the slots 2, 3
    // and 4. A text must be handed on once only, because PyList_SET_ITEM does not release an item
    // already in the slot, and its words are gone from `results` afterwards.
    const auto hand_on = [&](size_t begin, size_t end) {
      // CutMany runs with the lock released, so the callback has to take it back before it creates
      // any Python object, and gives it up again on return.
      const py::gil_scoped_acquire locked;
      for (size_t i = begin; i < end; ++i) {
        PyList_SET_ITEM(lists.ptr(), i, ListOf(results[i]).release().ptr());
        results[i] = raw_words_t();  // the library's copy goes once Python has its own
      }
    };
    {
      const py::gil_scoped_release unlocked;
      const unsigned threads =
          jobs == 0 ? configkit::AvailableProcessors() : static_cast<unsigned>(jobs);
      pycwseg::CutMany(handle_.get(), options, views, threads, results, hand_on);
    }
    return lists;
  }

  // Builds the new configuration in a local first. If a path is bad or ReloadEngine throws,
  // config_ still names the old one.
  void Reload(const py::object &config, const py::object &user_dict) {
    configuration_t next;
    next.dir = config.is_none() ? DefaultConfigDir() : DirectoryOf(config);
    next.user_dicts = PathsOf(user_dict);
    {
      const py::gil_scoped_release unlocked;  // other threads cut on the old engine meanwhile
      // The empty list stands for the added words, so words from earlier AddWords calls are
      // dropped. handle_ is not replaced: the engine is exchanged behind it.
      ReloadEngine(handle_.get(), next, {});
    }
    // Runs after the block, with the lock held, as do the property getters that read config_.
    // Other Segmenter objects keep the names they had.
    config_ = std::move(next);
  }

  void AddWords(const py::object &words) {
    // A str would pass as an iterable of its characters: "ab" would add the two words "a" and "b".
    if (PyUnicode_Check(words.ptr())) {
      throw py::type_error("add_words() takes an iterable of words, not one str");
    }
    std::vector<std::string> added;
    for (const py::handle word : words) {
      added.push_back(std::string(
          View(Utf8Of(word, "add_words() words[" + std::to_string(added.size()) + "]"))));
    }
    // A trial run whose result is discarded. AddToEngine checks the new words together with those
    // added earlier, where a bad word's place would count the earlier ones too; checking them
    // alone first reports the place that the caller knows, and does so before any reload starts.
    std::vector<configkit::user_word_t> checked;  // named by their place in this call
    std::string error;
    if (!configkit::AddUserWords(added, checked, error)) throw load_error_t("add_words(): " + error);
    const py::gil_scoped_release unlocked;
    // The words go on top of the configuration that the engine holds now, which another
    // Segmenter's Reload may have changed; config_ plays no part and is not updated.
    AddToEngine(handle_.get(), added);
  }

  const configuration_t &Configuration() const { return config_; }

 private:
  // What the constructor or the last successful Reload of this object named, without words from
  // AddWords.
  configuration_t config_;
  // This object's own handle on the shared engine; handle_ptr's deleter gives it back when the
  // Python object is destroyed.
  handle_ptr handle_;
};

constexpr char kModuleDoc[] =
    "The native part of kavri_cwseg: the Segmenter class over libkavri_cwseg's\n"
    "UTF-8 calls.  Import kavri_cwseg, not this module.";

// The first line of each docstring is the signature that help() shows, since the generated ones
// are turned off. A changed argument or default in PYBIND11_MODULE must be changed here too.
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
    "without the interpreter's lock.  reload() and add_words() change the\n"
    "engine of the whole process without a restart.";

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
    "as friso folds them (Latin in lower case, full width as half width).  The\n"
    "library sees nothing after a NUL.\n"
    "\n"
    "drop_digits drops words made only of digits and dots, drop_alpha those\n"
    "made only of letters, drop_alnum those made only of letters, digits and\n"
    "dots (cwseg --clr-digit, --clr-alpha, --clr-alnum).\n"
    "\n"
    "TypeError when text is not a str; UnicodeEncodeError when it holds a\n"
    "lone surrogate, which UTF-8 cannot carry.";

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
    "those of cut().";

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
    "names the first item that is not a str; ValueError for a negative jobs.";

}  // namespace
}  // namespace pycwseg

PYBIND11_MODULE(_kavri_cwseg, m) {
  using pycwseg::segmenter_t;
  // The setting lasts as long as this object, so it has to be declared before the definitions
  // below and live through them.
  py::options options;
  options.disable_function_signatures();  // the docstrings carry them
  m.doc() = pycwseg::kModuleDoc;

  // Both error types derive from std::runtime_error, so without this translator a load_error_t
  // would reach Python as RuntimeError, not OSError. An exception that neither catch takes leaves
  // the lambda, and pybind11 passes it to the next translator.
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
  // Arguments after py::kw_only() can be given by name only. In cut_many `jobs` stands before it,
  // so cut_many(texts, 4) works, while the drop flags always need their names.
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
        // py::repr adds the quotes and escapes, giving for example Segmenter('/x/conf/',
        // user_dict=['a.dic']); user_dict is left out when there are no files.
        std::string text = "Segmenter(" + py::repr(py::str(config.dir)).cast<std::string>();
        if (!config.user_dicts.empty()) {
          // Turned into a list for its brackets: a tuple of one file would print as ('a.dic',).
          text += ", user_dict=" +
                  py::repr(py::list(pycwseg::TupleOf(config.user_dicts))).cast<std::string>();
        }
        return text + ")";
      });
  // Makes the class present itself as kavri_cwseg.Segmenter, the name users import, instead of by
  // the native module's name.
  segmenter.attr("__module__") = "kavri_cwseg";
}

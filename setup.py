"""The wheel's build step (pyproject.toml names setuptools): the project's
own CMake build of the module, then a self-contained package beside the
Python files:

    kavri_cwseg/_kavri_cwseg.*.so   the extension
    kavri_cwseg/lib*.so.N           every library it needs but the C and C++
                                    runtimes: libkavri_cwseg, libkavri_charconv,
                                    friso's, ICU's, each under its soname
    kavri_cwseg/conf/               the default configuration (friso.ini, the
                                    lexicon with its traditional forms, and
                                    its compiled form, which the fast
                                    engine maps at start-up)
    kavri_cwseg/licenses/           the licences of what the wheel ships

Every shared object's run path is $ORIGIN, so they find each other in the
package, and Segmenter() takes conf/ beside the extension.

Environment:
    KAVRI_CMAKE_BUILD_DIR  a CMake build tree to build in (and reuse); by
                           default build-pip/ in the source tree, configured
                           on first use for Release, without tests (cwseg
                           is built: it compiles the lexicon)
    KAVRI_WHEEL_WORK_DIR   where setuptools keeps its own build files
                           (default: setuptools/ in the CMake build tree)
"""
import os
import re
import shutil
import subprocess
import sys

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

ROOT = os.path.dirname(os.path.abspath(__file__))
CMAKE_BUILD_DIR = os.path.abspath(
    os.environ.get("KAVRI_CMAKE_BUILD_DIR") or os.path.join(ROOT, "build-pip"))
WORK_DIR = os.path.abspath(
    os.environ.get("KAVRI_WHEEL_WORK_DIR") or os.path.join(CMAKE_BUILD_DIR, "setuptools"))

# What every Linux system has: the C library and its loader, the C++
# runtime.  Everything else the extension needs goes into the wheel.
SYSTEM_LIBRARIES = re.compile(
    r"^(linux-vdso|ld-linux[-\w]*|libc|libm|libdl|libpthread|librt|libstdc\+\+|libgcc_s)\.so")

# Debian packages whose files the configuration is made from: friso-dict's
# lexicon, and OpenCC's conversion tables for its traditional forms.
CONFIGURATION_SOURCES = ["friso-dict", "libopencc-data"]


def run(*command):
    print("+", " ".join(command), flush=True)
    subprocess.run(command, check=True)


def cmake_build():
    """The module and the configuration, built in CMAKE_BUILD_DIR."""
    if not os.path.isfile(os.path.join(CMAKE_BUILD_DIR, "CMakeCache.txt")):
        run("cmake", "-S", ROOT, "-B", CMAKE_BUILD_DIR, "-DCMAKE_BUILD_TYPE=Release",
            f"-DPython3_EXECUTABLE={sys.executable}", "-DKAVRI_BUILD_TESTS=OFF",
            "-DKAVRI_BUILD_BENCH=OFF")
    run("cmake", "--build", CMAKE_BUILD_DIR, "--target", "_kavri_cwseg", "kavri_conf", "cwseg",
        "--parallel", str(os.cpu_count() or 1))


def extension():
    package = os.path.join(CMAKE_BUILD_DIR, "python", "kavri_cwseg")
    found = [name for name in os.listdir(package)
             if name.startswith("_kavri_cwseg.") and name.endswith(".so")]
    if len(found) != 1:
        sys.exit(f"setup.py: no single extension in {package}: {found}")
    return os.path.join(package, found[0])


def needed_libraries(path):
    """{soname: file} of every library that `path` needs, directly or not,
    but the system's, as the dynamic loader finds them."""
    done = subprocess.run(["ldd", path], check=True, capture_output=True, text=True)
    libraries = {}
    for line in done.stdout.splitlines():
        match = re.match(r"\s*(\S+) => (\S+)", line)
        if match is None:
            continue
        name, file = match.groups()
        if file == "not":
            sys.exit(f"setup.py: {path} needs {name}, which the loader does not find")
        if not SYSTEM_LIBRARIES.match(name):
            libraries[name] = os.path.realpath(file)
    return libraries


def debian_package(path):
    done = subprocess.run(["dpkg", "-S", path], check=True, capture_output=True, text=True)
    return done.stdout.split(":")[0]


def copy_licenses(libraries, out):
    """Ours, and that of the Debian package of every library from the
    system and of every source of the configuration."""
    os.makedirs(out, exist_ok=True)
    shutil.copyfile(os.path.join(ROOT, "LICENSE"), os.path.join(out, "kavri-cwseg.LICENSE"))
    packages = {debian_package(file) for name, file in libraries.items()
                if not name.startswith("libkavri_")}
    for package in sorted(packages | set(CONFIGURATION_SOURCES)):
        shutil.copyfile(f"/usr/share/doc/{package}/copyright",
                        os.path.join(out, f"{package}.copyright"))


def stage(package):
    """The extension, its libraries, the configuration and the licences,
    into the package folder `package`."""
    module = extension()
    libraries = needed_libraries(module)
    objects = [shutil.copyfile(module, os.path.join(package, os.path.basename(module)))]
    for name, file in sorted(libraries.items()):
        objects.append(shutil.copyfile(file, os.path.join(package, name)))
    for path in objects:
        run("patchelf", "--set-rpath", "$ORIGIN", path)
        run("strip", "--strip-debug", path)
    conf = os.path.join(package, "conf")
    shutil.rmtree(conf, ignore_errors=True)
    shutil.copytree(os.path.join(CMAKE_BUILD_DIR, "share", "kavri-cwseg"), conf)
    # Made for the copy, which it fits wherever the package goes: the
    # fingerprint covers the files' names and bytes, not their paths.
    run(os.path.join(CMAKE_BUILD_DIR, "cli", "cwseg"),
        f"--compile-lexicon={os.path.join(conf, 'kavri-lexicon.bin')}", "--config", conf + "/")
    copy_licenses(libraries, os.path.join(package, "licenses"))


class build_with_cmake(build_py):
    def run(self):
        super().run()
        cmake_build()
        stage(os.path.join(self.build_lib, "kavri_cwseg"))


class binary_distribution(Distribution):
    """A wheel for this platform and this Python, which it holds code for."""

    def has_ext_modules(self):
        return True


os.makedirs(WORK_DIR, exist_ok=True)
setup(
    package_dir={"": "python"},
    packages=["kavri_cwseg"],
    package_data={"kavri_cwseg": ["*.pyi", "py.typed"]},
    license_files=["LICENSE"],
    distclass=binary_distribution,
    cmdclass={"build_py": build_with_cmake},
    options={"build": {"build_base": WORK_DIR}, "egg_info": {"egg_base": WORK_DIR}},
)

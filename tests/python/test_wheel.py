"""The wheel: built by pyproject.toml's backend (setup.py, on the build
under test), installed into a fresh venv outside the source tree, it
segments there with no PYTHONPATH, on its own configuration and its own
libraries; each of them needs only what the wheel bundles or the system's C
and C++ runtimes."""
import json
import os
import subprocess
import sys
import zipfile

import pytest

from conftest import BUILD, ROOT

# What the wheel may leave to the system.
SYSTEM = {"libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1", "ld-linux-x86-64.so.2"}


def clean_env(**more):
    env = {key: value for key, value in os.environ.items() if not key.startswith("PYTHON")}
    return {**env, **more}


@pytest.fixture(scope="module")
def wheel(tmp_path_factory):
    out = tmp_path_factory.mktemp("dist")
    work = tmp_path_factory.mktemp("work")
    done = subprocess.run(
        [sys.executable, "-m", "build", "--wheel", "--no-isolation", "--outdir", str(out), ROOT],
        capture_output=True, text=True,
        env=clean_env(KAVRI_CMAKE_BUILD_DIR=BUILD, KAVRI_WHEEL_WORK_DIR=str(work)))
    assert done.returncode == 0, done.stdout[-3000:] + done.stderr[-3000:]
    [name] = os.listdir(out)
    assert name.startswith("kavri_cwseg-1.0.0-cp3") and name.endswith("-linux_x86_64.whl"), name
    return out / name


@pytest.fixture(scope="module")
def venv(tmp_path_factory, wheel):
    """A fresh venv, outside the source tree, with the wheel installed."""
    where = tmp_path_factory.mktemp("venv") / "env"
    subprocess.run([sys.executable, "-m", "venv", str(where)], check=True, env=clean_env())
    python = str(where / "bin" / "python")
    subprocess.run([python, "-m", "pip", "install", "-q", "--no-index", "--no-deps", str(wheel)],
                   check=True, env=clean_env())
    return python


def test_the_wheel_segments_in_a_fresh_venv(venv, seg, tmp_path):
    code = """if True:
        import json, kavri_cwseg
        seg = kavri_cwseg.Segmenter()
        maps = [line.split()[-1] for line in open("/proc/self/maps") if ".so" in line]
        print(json.dumps({"file": kavri_cwseg.__file__, "config": seg.config,
                          "words": [seg.cut("我们都是中国人"), seg.cut("我們都是中國人"),
                                    seg.cut("中国\\0人民")],
                          "maps": sorted(set(maps))}))
    """
    done = subprocess.run([venv, "-c", code], capture_output=True, text=True, cwd=tmp_path,
                          env=clean_env())
    assert done.returncode == 0, done.stderr
    result = json.loads(done.stdout)
    package = os.path.dirname(result["file"])
    assert package.startswith(os.path.dirname(os.path.dirname(venv))), package
    assert result["config"] == os.path.join(package, "conf") + "/"
    assert result["words"] == [seg.cut("我们都是中国人"), seg.cut("我們都是中國人"),
                               seg.cut("中国\0人民")]
    # Its libraries are the wheel's, not the build's or the system's.
    for name in ("libkavri_cwseg", "libkavri_charconv", "libfriso", "libicuuc", "libicudata"):
        loaded = [path for path in result["maps"] if os.path.basename(path).startswith(name)]
        assert loaded and all(path.startswith(package + "/") for path in loaded), (name, loaded)


def elf_dynamic(path):
    """(NEEDED names, RUNPATH) of a shared object, from readelf."""
    done = subprocess.run(["readelf", "-d", path], check=True, capture_output=True, text=True)
    needed, run_path = [], None
    for line in done.stdout.splitlines():
        if "(NEEDED)" in line:
            needed.append(line.split("[")[1].rstrip("]"))
        elif "(RUNPATH)" in line or "(RPATH)" in line:
            run_path = line.split("[")[1].rstrip("]")
    return needed, run_path


def test_every_library_needs_only_what_the_wheel_bundles(wheel, tmp_path):
    with zipfile.ZipFile(wheel) as archive:
        names = archive.namelist()
        archive.extractall(tmp_path)
    objects = [name for name in names if ".so" in os.path.basename(name)]
    bundled = {os.path.basename(name) for name in objects}
    assert {"libkavri_cwseg.so.1", "libkavri_charconv.so.1", "libfriso.so.0"} <= bundled
    assert any(name.startswith("kavri_cwseg/_kavri_cwseg.") for name in objects)
    for name in objects:
        needed, run_path = elf_dynamic(str(tmp_path / name))
        assert set(needed) <= bundled | SYSTEM, (name, set(needed) - bundled - SYSTEM)
        if set(needed) & bundled:
            assert run_path == "$ORIGIN", (name, run_path)
    # The configuration with its traditional forms, and the licences.
    assert "kavri_cwseg/conf/friso.ini" in names
    assert "kavri_cwseg/conf/kavri-lexicon.bin" in names
    assert any(name.endswith("-hant.lex") for name in names)
    licenses = {os.path.basename(name) for name in names if "/licenses/" in name}
    assert {"kavri-cwseg.LICENSE", "libfriso0.copyright", "friso-dict.copyright"} <= licenses
    if any(name.startswith("libicu") for name in bundled):
        assert any(name.startswith("libicu") for name in licenses), licenses

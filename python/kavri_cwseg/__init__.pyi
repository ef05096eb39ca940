import os
from typing import Iterable, Optional, Union

_Path = Union[str, os.PathLike[str]]

__version__: str

class Segmenter:
    """Chinese word segmentation with libkavri_cwseg (friso); one engine per
    process, loaded by the first Segmenter."""

    def __init__(self, config: Optional[_Path] = None, *,
                 user_dict: Union[_Path, Iterable[_Path], None] = None) -> None: ...
    @property
    def config(self) -> str: ...
    @property
    def user_dict(self) -> tuple[str, ...]: ...
    def cut(self, text: str, *, drop_digits: bool = False, drop_alpha: bool = False,
            drop_alnum: bool = False) -> list[str]: ...
    def frequencies(self, text: str, *, drop_digits: bool = False, drop_alpha: bool = False,
                    drop_alnum: bool = False) -> dict[str, int]: ...
    def cut_many(self, texts: Iterable[str], jobs: int = 0, *, drop_digits: bool = False,
                 drop_alpha: bool = False, drop_alnum: bool = False) -> list[list[str]]: ...

def cut(text: str, *, drop_digits: bool = False, drop_alpha: bool = False,
        drop_alnum: bool = False) -> list[str]: ...
def frequencies(text: str, *, drop_digits: bool = False, drop_alpha: bool = False,
                drop_alnum: bool = False) -> dict[str, int]: ...

import os
from typing import Iterable, Optional, Union

from distributed import Client

_Path = Union[str, os.PathLike[str]]
_Paths = Union[_Path, Iterable[_Path]]

BLOCK_SIZE: int
MIN_BLOCK_SIZE: int

def word_frequencies(paths: _Paths, *, client: Optional[Client] = None,
                     config: Optional[_Path] = None, user_dict: Optional[_Paths] = None,
                     drop_digits: bool = False, drop_alpha: bool = False,
                     drop_alnum: bool = False, block_size: int = ...,
                     progress: Optional[bool] = None) -> dict[str, int]: ...
def segment_files(paths: _Paths, out_dir: _Path, *, client: Optional[Client] = None,
                  config: Optional[_Path] = None, user_dict: Optional[_Paths] = None,
                  drop_digits: bool = False, drop_alpha: bool = False,
                  drop_alnum: bool = False, block_size: int = ...,
                  progress: Optional[bool] = None) -> list[str]: ...

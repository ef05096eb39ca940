# The relocatable configuration in the build tree, for the Windows build:
# ${PROJECT_BINARY_DIR}/share/kavri-cwseg/ with a friso.ini whose lex_dir is
# "dict/", relative to the ini's own folder (friso takes a lex_dir without a
# drive letter as relative on Windows), and dict/ holding friso-dict's
# lexicon.  Every line ends in LF: friso keeps a CR as part of the value.
set(kavri_conf_dir "${PROJECT_BINARY_DIR}/share/kavri-cwseg")
set(kavri_dict_source /usr/share/friso/dict/UTF-8)
if(NOT EXISTS "${kavri_dict_source}/friso.lex.ini")
  message(FATAL_ERROR "friso-dict is not installed (${kavri_dict_source}); run scripts/setup-deps.sh")
endif()

function(kavri_copy_lf from to)
  file(READ "${from}" text)
  string(REPLACE "\r" "" text "${text}")
  file(WRITE "${to}" "${text}")
endfunction()

file(MAKE_DIRECTORY "${kavri_conf_dir}/dict")
file(GLOB kavri_dict_files "${kavri_dict_source}/*.lex" "${kavri_dict_source}/friso.lex.ini")
foreach(file IN LISTS kavri_dict_files)
  get_filename_component(name "${file}" NAME)
  kavri_copy_lf("${file}" "${kavri_conf_dir}/dict/${name}")
endforeach()
file(READ "${PROJECT_SOURCE_DIR}/conf/friso.ini" kavri_ini)
string(REPLACE "\r" "" kavri_ini "${kavri_ini}")
string(REGEX REPLACE "friso\\.lex_dir = [^\n]*" "friso.lex_dir = dict/" kavri_ini "${kavri_ini}")
file(WRITE "${kavri_conf_dir}/friso.ini" "${kavri_ini}")
set(KAVRI_CONF_BUILD_DIR "${kavri_conf_dir}/")

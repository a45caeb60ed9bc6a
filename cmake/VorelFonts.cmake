# The default font: the files of fonts-dejavu-core, found through the package's own file list.
# VOREL_DEJAVU_FONT_DIR is the folder of its DejaVuSans.ttf (the tests' fonts, the player's default
# font folder and the content builder's source); VOREL_DEJAVU_COPYRIGHT the package's copyright file,
# which travels with the font into the Data folder.
execute_process(COMMAND dpkg -L fonts-dejavu-core OUTPUT_VARIABLE _vorel_dejavu_files
                ERROR_QUIET RESULT_VARIABLE _vorel_dejavu_result)
set(VOREL_DEJAVU_FONT_DIR "")
set(VOREL_DEJAVU_COPYRIGHT "")
if(_vorel_dejavu_result EQUAL 0)
  string(REPLACE "\n" ";" _vorel_dejavu_files "${_vorel_dejavu_files}")
  foreach(f ${_vorel_dejavu_files})
    if(f MATCHES "/DejaVuSans\\.ttf$" AND EXISTS "${f}")
      get_filename_component(VOREL_DEJAVU_FONT_DIR "${f}" DIRECTORY)
    elseif(f MATCHES "/copyright$" AND EXISTS "${f}")
      set(VOREL_DEJAVU_COPYRIGHT "${f}")
    endif()
  endforeach()
endif()
if(NOT VOREL_DEJAVU_FONT_DIR)
  message(FATAL_ERROR "fonts-dejavu-core is not installed: run scripts/deps.sh")
endif()

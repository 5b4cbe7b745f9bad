# Writes the page's service worker, SITE/sw.js, from sw.js.in beside this
# script: the list of the page's files (every file in SITE but the worker)
# and the build's name, made from their names and contents and the
# worker's own source, so that any change to the page makes a new build.
#
#   cmake -DSITE=DIR -P stamp_site.cmake
if(NOT IS_DIRECTORY "${SITE}")
  message(FATAL_ERROR "stamp_site.cmake: SITE must name the page's folder")
endif()
set(template ${CMAKE_CURRENT_LIST_DIR}/sw.js.in)
file(GLOB files LIST_DIRECTORIES false RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files sw.js)
list(SORT files)
file(SHA256 ${template} digests)
foreach(file IN LISTS files)
  file(SHA256 ${SITE}/${file} digest)
  string(APPEND digests " ${file} ${digest}")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING ${build} 0 16 MINIGAME_BUILD)
# The template quotes the first name and the last, so that it is a script
# as it stands.
list(JOIN files "\", \"" MINIGAME_SITE_FILES)
configure_file(${template} ${SITE}/sw.js @ONLY)

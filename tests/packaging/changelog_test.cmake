# The release read from a changelog's newest entry, for a table of entries:
# one- and two-digit days and months, an older entry below, and entries that
# give no release, which stop the build with a line naming the changelog.
#
#   cmake -DWORK_DIR=DIR -P changelog_test.cmake
#   cmake -DWORK_DIR=DIR -DBROKEN=version|date|month -P changelog_test.cmake
#
# DIR is the run's own: its changelogs are written there, made anew.
include(${CMAKE_CURRENT_LIST_DIR}/../../packaging/changelog.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# An entry that gives no release: the build stops.
if(DEFINED BROKEN)
  set(top "minigame (1.0.0) unstable; urgency=medium")
  set(stamp "Wed, 16 Dec 2026 12:00:00 +0000")
  if(BROKEN STREQUAL "version")
    set(top "minigame (1.0) unstable; urgency=medium")
  elseif(BROKEN STREQUAL "date")
    set(stamp "2026-12-16 12:00:00")
  elseif(BROKEN STREQUAL "month")
    set(stamp "Wed, 16 Dez 2026 12:00:00 +0000")
  endif()
  file(WRITE ${WORK_DIR}/changelog-broken "${top}\n\n  * A release.\n\n -- A <a@b>  ${stamp}\n")
  minigame_changelog_release(${WORK_DIR}/changelog-broken got_version got_date)
  message(STATUS "read ${got_version} ${got_date}")
  return()
endif()

set(older "\n\nminigame (0.9.0) unstable; urgency=medium\n\n  * Older.\n\n -- A <a@b>  Mon, 30 Nov 2026 08:00:00 +0000\n")
set(cases
  "1.0.0|Wed, 16 Dec 2026 12:00:00 +0000|1.0.0|2026-12-16"
  "1.2.3|Wed, 3 Feb 2027 23:59:59 +0100|1.2.3|2027-02-03"
  "10.20.30|Fri, 01 Oct 2027 00:00:00 -0700|10.20.30|2027-10-01")
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 version)
  list(GET case 1 stamp)
  list(GET case 2 want_version)
  list(GET case 3 want_date)
  set(file ${WORK_DIR}/changelog-${index})
  math(EXPR index "${index} + 1")
  file(WRITE ${file} "minigame (${version}) unstable; urgency=medium\n\n  * A release.\n\n"
       " -- A <a@b>  ${stamp}${older}")
  minigame_changelog_release(${file} got_version got_date)
  if(NOT got_version STREQUAL want_version OR NOT got_date STREQUAL want_date)
    message(FATAL_ERROR "${stamp}: got ${got_version} ${got_date}, "
            "want ${want_version} ${want_date}")
  endif()
endforeach()
message(STATUS "every release read as written")

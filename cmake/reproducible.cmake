# Reproducible builds: the same commit gives the same program and packages byte
# for byte, in any folder and at any time. No source folder in the objects, no
# link time in keyfit.exe, and one time for the packages' time stamps: the
# newest changelog entry's, as SOURCE_DATE_EPOCH (seconds since 1970), which
# at_cpack_time.cmake hands to cpack.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
# Folders made by installing, and so in the packages, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)

# The entry's closing line: " -- NAME <ADDRESS>  Fri, 18 Dec 2026 13:00:59 +0000".
file(STRINGS packaging/changelog entry_time REGEX "^ -- .*>  " LIMIT_COUNT 1)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
if(NOT entry_time MATCHES
   ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])$")
  message(FATAL_ERROR "packaging/changelog: no time in the newest entry's closing line (${entry_time})")
endif()
set(day ${CMAKE_MATCH_1})
list(FIND months ${CMAKE_MATCH_2} month)
set(year ${CMAKE_MATCH_3})
math(EXPR seconds_of_day "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
math(EXPR zone_offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
# Days since 1970-01-01, counted in years that begin on March 1st so that the
# leap day ends a year (Howard Hinnant's days_from_civil).
if(month LESS 2)
  math(EXPR year "${year} - 1")
  math(EXPR day_of_year "(153 * (${month} + 10) + 2) / 5 + ${day} - 1")
else()
  math(EXPR day_of_year "(153 * (${month} - 2) + 2) / 5 + ${day} - 1")
endif()
math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${day_of_year} - 719468")
math(EXPR KEYFIT_SOURCE_DATE_EPOCH "${days} * 86400 + ${seconds_of_day} - ${zone_offset}")

# Programs that only tests run (POV-Ray, lintian, appstreamcli, Xvfb, ...) are looked for,
# never required: where one is missing, the tests that need it are still added but report
# themselves skipped, naming what is missing, so that the core and the window configure,
# build and pass their tests on a machine without them. `make test` installs them all and
# counts any skipped test as a failure.

# Sets out to the programs of the list that are not on PATH. Each one found is cached as
# VOXLOOM_TOOL_<program>, its full path.
function(voxloom_missing_test_tools out)
  set(missing)
  foreach(program IN LISTS ARGN)
    find_program(VOXLOOM_TOOL_${program} ${program})
    if(NOT VOXLOOM_TOOL_${program})
      list(APPEND missing ${program})
    endif()
  endforeach()
  set(${out} ${missing} PARENT_SCOPE)
endfunction()

# voxloom_add_tool_test(<name> NEEDS <program>... COMMAND <command>...)
#
# Adds test name, running command; a program of NEEDS that stands as a word of command is
# replaced by its full path. When any program of NEEDS is missing, test name only says which
# and is reported skipped (its exit status 77 overrules any pass or fail expression set on it
# later).
function(voxloom_add_tool_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "NEEDS;COMMAND")
  voxloom_missing_test_tools(missing ${arg_NEEDS})
  if(missing)
    list(JOIN missing ", " names)
    add_test(NAME ${name} COMMAND sh -c "echo 'skipped: not installed: ${names}'; exit 77")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    return()
  endif()
  set(command)
  foreach(word IN LISTS arg_COMMAND)
    if(word IN_LIST arg_NEEDS)
      list(APPEND command ${VOXLOOM_TOOL_${word}})
    else()
      list(APPEND command ${word})
    endif()
  endforeach()
  add_test(NAME ${name} COMMAND ${command})
endfunction()

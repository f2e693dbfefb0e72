# A static QtCore for Windows marks qt_startup_hook (a hook a program may
# override) for export with a linker directive in its own object file. Linked
# into r20module.dll, that directive would add a fifth name to the DLL's export
# table, and no linker option takes back an explicit export. The build therefore
# links a copy of QtCore whose object keeps every other directive but that one.
# The copy is made at configure time, from whichever Qt was found (the cached
# one or another given for relinking), and again whenever that library changes.
function(r20_qt_core_without_exports)
  get_target_property(core Qt6::Core IMPORTED_LOCATION_RELEASE)
  if(NOT core)
    get_target_property(core Qt6::Core IMPORTED_LOCATION)
  endif()
  if(NOT core OR NOT core MATCHES "\\.a$")
    return() # not a static Qt: its DLL keeps its own exports
  endif()
  set(dir ${PROJECT_BINARY_DIR}/qt-core)
  set(copy ${dir}/libQt6Core.a)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${core})

  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${core} ${copy})
  execute_process(COMMAND ${CMAKE_NM} -A --defined-only ${core}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    message(FATAL_ERROR "${CMAKE_NM} cannot read ${core}")
  endif()
  # "lib.a:member.obj:00000000 T _qt_startup_hook"
  string(REGEX MATCH "[^\n:]+:([^\n:]+):[0-9a-f]+ T _?qt_startup_hook\n" found "${symbols}")
  if(NOT found)
    message(STATUS "QtCore exports no startup hook: linking it as it is")
  else()
    set(member ${CMAKE_MATCH_1})
    execute_process(COMMAND ${CMAKE_AR} x ${copy} ${member} WORKING_DIRECTORY ${dir} COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_OBJCOPY} -O binary --only-section=.drectve ${member} drectve.bin
      WORKING_DIRECTORY ${dir} COMMAND_ERROR_IS_FATAL ANY)
    file(READ ${dir}/drectve.bin directives)
    string(REGEX REPLACE "[ ]*-export:\"?_?qt_startup_hook\"?(,data)?" "" kept "${directives}")
    string(STRIP "${kept}" kept_text)
    if(kept_text STREQUAL "")
      execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section .drectve ${member}
        WORKING_DIRECTORY ${dir} COMMAND_ERROR_IS_FATAL ANY)
    else()
      file(WRITE ${dir}/drectve-kept.bin "${kept}")
      execute_process(COMMAND ${CMAKE_OBJCOPY} --update-section .drectve=drectve-kept.bin ${member}
        WORKING_DIRECTORY ${dir} COMMAND_ERROR_IS_FATAL ANY)
    endif()
    execute_process(COMMAND ${CMAKE_AR} r ${copy} ${member} WORKING_DIRECTORY ${dir} COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set_target_properties(Qt6::Core PROPERTIES IMPORTED_LOCATION_RELEASE ${copy} IMPORTED_LOCATION ${copy})
endfunction()

r20_qt_core_without_exports()

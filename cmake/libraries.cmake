# The libraries beside Qt and SQLite, as interface targets ext::NAME.
# On Linux Debian's packages through pkg-config; for Windows the static
# builds of scripts/windows/build-deps.sh, found under CMAKE_FIND_ROOT_PATH.
function(r20_external name)
  add_library(r20_ext_${name} INTERFACE)
  add_library(ext::${name} ALIAS r20_ext_${name})
  target_link_libraries(r20_ext_${name} INTERFACE ${ARGN})
endfunction()

if(WIN32)
  find_library(R20_XLSXWRITER_LIB xlsxwriter REQUIRED)
  find_library(R20_ZLIB_LIB z REQUIRED)
  find_library(R20_SODIUM_LIB sodium REQUIRED)
  find_path(R20_XLSXWRITER_INCLUDE xlsxwriter.h REQUIRED)
  find_path(R20_SODIUM_INCLUDE sodium.h REQUIRED)
  r20_external(xlsxwriter ${R20_XLSXWRITER_LIB} ${R20_ZLIB_LIB})
  target_include_directories(r20_ext_xlsxwriter SYSTEM INTERFACE ${R20_XLSXWRITER_INCLUDE})
  # The static library: without SODIUM_STATIC its header declares DLL imports.
  r20_external(sodium ${R20_SODIUM_LIB} advapi32)
  target_include_directories(r20_ext_sodium SYSTEM INTERFACE ${R20_SODIUM_INCLUDE})
  target_compile_definitions(r20_ext_sodium INTERFACE SODIUM_STATIC)
  # The system's driver manager.
  r20_external(odbc odbc32)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
  pkg_check_modules(ODBC REQUIRED IMPORTED_TARGET odbc)
  r20_external(xlsxwriter PkgConfig::XLSXWRITER)
  r20_external(sodium PkgConfig::SODIUM)
  r20_external(odbc PkgConfig::ODBC)
endif()

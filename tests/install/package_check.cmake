# Builds the Debian package of the build with cpack into a fresh folder and
# checks what a system installing it gets: every file at its path under
# /usr with the owner and mode dpkg will give it, the manual pages and the
# changelog compressed as policy wants, the control fields, dependencies
# computed from the programs, stripped programs that still run, and a
# lintian run without an error where lintian is installed.
#
# cmake -DCPACK=... -DBUILD_DIR=... -DOUT=... -DVERSION=... -DAPP_ID=... -DSOURCE_DIR=...
#       [-DCONFIG=...] [-DREADELF=...] -P package_check.cmake

cmake_minimum_required(VERSION 3.25)

foreach(var CPACK BUILD_DIR OUT VERSION APP_ID SOURCE_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "package_check: ${var} is not set")
  endif()
endforeach()

# Every fault is reported, not only the first; any of them fails the run.
macro(fail text)
  message(SEND_ERROR "${text}")
endmacro()

# Runs a command that must succeed; its standard output lands in out_var.
function(run out_var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(JOIN " " line ${ARGN})
    message(FATAL_ERROR "${line} failed (${rc}):\n${out}${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# --- The package ------------------------------------------------------------
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
set(config_args)
if(CONFIG)
  set(config_args -C "${CONFIG}")
endif()
run(ignored "${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -G DEB -B "${OUT}" ${config_args})

run(arch dpkg --print-architecture)
string(STRIP "${arch}" arch)
set(deb "${OUT}/quenda_${VERSION}_${arch}.deb")
if(NOT EXISTS "${deb}")
  file(GLOB made "${OUT}/*.deb")
  message(FATAL_ERROR "cpack made no ${deb}; it made: ${made}")
endif()

# --- The files, their owner and mode --------------------------------------
set(usr "./usr")
set(share "${usr}/share")
set(doc "${share}/doc/quenda")
set(program_files "${usr}/bin/quenda" "${usr}/bin/quenda-cli")
set(data_files
  "${doc}/README.TXT" "${doc}/HISTORY.TXT" "${doc}/copyright" "${doc}/changelog.gz"
  "${share}/man/man1/quenda.1.gz" "${share}/man/man1/quenda-cli.1.gz"
  "${share}/applications/${APP_ID}.desktop" "${share}/metainfo/${APP_ID}.metainfo.xml"
  "${share}/mime/packages/${APP_ID}.xml" "${share}/icons/hicolor/scalable/apps/${APP_ID}.svg")
foreach(size 16 24 32 48 64 128 256)
  list(APPEND data_files "${share}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png")
endforeach()

# One line per member: mode, owner/group, size, date, time, path.
run(listing dpkg-deb -c "${deb}")
string(REPLACE "\n" ";" lines "${listing}")
set(listed)
foreach(line ${lines})
  if(NOT line MATCHES "^([-dlrwxs]+) +([^ ]+) +[0-9]+ +[^ ]+ +[^ ]+ +(.+)$")
    if(NOT line STREQUAL "")
      fail("dpkg-deb -c: a line not understood: ${line}")
    endif()
    continue()
  endif()
  set(mode "${CMAKE_MATCH_1}")
  set(owner "${CMAKE_MATCH_2}")
  set(path "${CMAKE_MATCH_3}")
  list(APPEND listed "${path}")
  set("mode_of_${path}" "${mode}")
  if(NOT owner STREQUAL "root/root")
    fail("${path} belongs to ${owner}, not root/root")
  endif()
  if(mode MATCHES "^d" AND NOT mode STREQUAL "drwxr-xr-x")
    fail("the folder ${path} has the mode ${mode}")
  endif()
  # Everything under /usr, nothing of a prefix meant for a local install.
  if(NOT path MATCHES "^\\./(usr/.*)?$" OR path MATCHES "^\\./usr/local")
    fail("${path} lies outside /usr")
  endif()
  # Policy wants every page compressed; an uncompressed one means the
  # staging step did not run.
  if(path MATCHES "/man/.*\\.[1-9]$")
    fail("${path} is an uncompressed manual page")
  endif()
endforeach()

foreach(file ${program_files} ${data_files})
  if(NOT file IN_LIST listed)
    fail("the package lacks ${file}")
    continue()
  endif()
  if(file IN_LIST program_files)
    set(want "-rwxr-xr-x")
  else()
    set(want "-rw-r--r--")
  endif()
  if(NOT "${mode_of_${file}}" STREQUAL want)
    fail("${file} has the mode ${mode_of_${file}}, not ${want}")
  endif()
endforeach()

# --- The control fields ---------------------------------------------------
run(control dpkg-deb -I "${deb}")
if(NOT control MATCHES " md5sums *\n")
  fail("the package has no md5sums:\n${control}")
endif()

function(field name out_var)
  run(value dpkg-deb -f "${deb}" "${name}")
  string(STRIP "${value}" value)
  set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

foreach(pair "Package=quenda" "Version=${VERSION}" "Architecture=${arch}" "Section=sound"
             "Priority=optional")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 want)
  field(${name} value)
  if(NOT value STREQUAL want)
    fail("${name}: '${value}', not '${want}'")
  endif()
endforeach()
field(Maintainer maintainer)
if(NOT maintainer MATCHES "^[^<]+ <[^@ >]+@[^@ >]+>$")
  fail("Maintainer is no 'name <address>': '${maintainer}'")
endif()
field(Homepage homepage)
if(NOT homepage MATCHES "^https?://")
  fail("Homepage is no web address: '${homepage}'")
endif()
# The libraries come from dpkg-shlibdeps reading the programs, with the
# versions their symbols need; the run-time pieces of Qt are named by hand.
field(Depends depends)
string(REPLACE ", " ";" depends_list "${depends}")
foreach(want "libqt6widgets6 \\(>= 6" "libc6 \\(>= " "qt6-qpa-plugins" "qt6-translations-l10n")
  set(found FALSE)
  foreach(dependency ${depends_list})
    if(dependency MATCHES "^${want}")
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    fail("Depends names no ${want}: '${depends}'")
  endif()
endforeach()
# A synopsis, then the extended description on lines of their own.
field(Description description)
if(NOT description MATCHES "^[^\n]+\n [^\n]+")
  fail("Description has no synopsis and extended description:\n${description}")
endif()

# --- The unpacked files ---------------------------------------------------
set(root "${OUT}/root")
run(ignored dpkg-deb -x "${deb}" "${root}")
set(doc "${root}/usr/share/doc/quenda")

# A gzip member: the signature and method, then the flags and time stamp,
# which gzip -n leaves empty so that rebuilds give the same bytes.
function(check_gzip file)
  file(READ "${file}" head LIMIT 8 HEX)
  if(NOT head STREQUAL "1f8b080000000000")
    fail("${file} is no gzip file without a name and time stamp (head ${head})")
  endif()
endfunction()

foreach(page quenda quenda-cli)
  set(gz "${root}/usr/share/man/man1/${page}.1.gz")
  if(NOT EXISTS "${gz}")
    continue()
  endif()
  check_gzip("${gz}")
  run(text gzip -dc "${gz}")
  file(READ "${SOURCE_DIR}/man/${page}.1" source)
  if(NOT text STREQUAL source)
    fail("${page}.1.gz does not hold man/${page}.1")
  endif()
endforeach()

if(EXISTS "${doc}/changelog.gz")
  check_gzip("${doc}/changelog.gz")
  # The newest entry is this version, or a bump forgot the changelog.
  run(changelog gzip -dc "${doc}/changelog.gz")
  if(NOT changelog MATCHES "^quenda \\(${VERSION}\\) [a-z]+; urgency=[a-z]+\n")
    string(REGEX MATCH "^[^\n]*" first "${changelog}")
    fail("the changelog's newest entry is not ${VERSION}: ${first}")
  endif()
endif()

if(EXISTS "${doc}/copyright")
  file(READ "${doc}/copyright" copyright)
  foreach(piece "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
                "\nFiles: *\nCopyright: " "\nLicense: ")
    string(FIND "${copyright}" "${piece}" at)
    if(at EQUAL -1)
      fail("the copyright file lacks '${piece}'")
    endif()
  endforeach()
endif()

foreach(program quenda quenda-cli)
  set(binary "${root}/usr/bin/${program}")
  if(NOT EXISTS "${binary}")
    continue()
  endif()
  if(READELF)
    run(sections "${READELF}" -S -W "${binary}")
    if(sections MATCHES "\\.symtab|\\.debug_|\\.comment")
      fail("${program} in the package is not stripped as Debian strips:\n${sections}")
    endif()
  endif()
endforeach()
if(EXISTS "${root}/usr/bin/quenda-cli")
  execute_process(COMMAND "${root}/usr/bin/quenda-cli" --help RESULT_VARIABLE rc OUTPUT_QUIET
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("the packaged quenda-cli --help failed (${rc}): ${err}")
  endif()
endif()

# --- Debian's own checker -------------------------------------------------
find_program(LINTIAN lintian)
if(LINTIAN)
  execute_process(COMMAND "${LINTIAN}" --fail-on error --tag-display-limit 0 "${deb}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("lintian reports errors (${rc}):\n${out}${err}")
  elseif(NOT out STREQUAL "")
    message(STATUS "lintian's warnings and notes:\n${out}")
  endif()
else()
  message(WARNING "SKIPPED: lintian is not installed (Debian: lintian)")
endif()

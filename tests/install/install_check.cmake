# Installs the build into a fresh prefix and checks that every file a
# freedesktop desktop needs lands where the desktop looks for it, agrees with
# the others by name, and passes the desktop's own validators.
#
# cmake -DBUILD_DIR=... -DPREFIX=... -DAPP_ID=... [-DCONFIG=...] -P install_check.cmake

cmake_minimum_required(VERSION 3.25)

foreach(var BUILD_DIR PREFIX APP_ID)
  if(NOT ${var})
    message(FATAL_ERROR "install_check: ${var} is not set")
  endif()
endforeach()

# Every fault is reported, not only the first; any of them fails the run.
macro(fail text)
  message(SEND_ERROR "${text}")
endmacro()

# --- The install itself ---------------------------------------------------
file(REMOVE_RECURSE "${PREFIX}")
set(config_args)
if(CONFIG)
  set(config_args --config "${CONFIG}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" ${config_args}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}${err}")
endif()

set(share "${PREFIX}/share")
set(desktop "${share}/applications/${APP_ID}.desktop")
set(metainfo "${share}/metainfo/${APP_ID}.metainfo.xml")
set(mime_package "${share}/mime/packages/${APP_ID}.xml")
set(icon_sizes 16 24 32 48 64 128 256)

# --- Every file in its place ----------------------------------------------
set(expected
  "${PREFIX}/bin/quenda" "${PREFIX}/bin/quenda-cli"
  # The Help menu finds these in the prefix's documentation folder.
  "${share}/doc/quenda/README.TXT" "${share}/doc/quenda/HISTORY.TXT"
  "${desktop}" "${metainfo}" "${mime_package}"
  "${share}/icons/hicolor/scalable/apps/${APP_ID}.svg"
  "${share}/man/man1/quenda.1" "${share}/man/man1/quenda-cli.1")
foreach(size ${icon_sizes})
  list(APPEND expected "${share}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png")
endforeach()
foreach(file ${expected})
  if(NOT EXISTS "${file}")
    fail("not installed: ${file}")
  endif()
endforeach()
foreach(program quenda quenda-cli)
  execute_process(COMMAND test -x "${PREFIX}/bin/${program}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    fail("bin/${program} is not executable")
  endif()
endforeach()
# The installed tool runs from its new place.
execute_process(COMMAND "${PREFIX}/bin/quenda-cli" --help RESULT_VARIABLE rc OUTPUT_QUIET
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("the installed quenda-cli --help failed (${rc}): ${err}")
endif()

# --- Each bitmap is the size its folder names -----------------------------
foreach(size ${icon_sizes})
  set(png "${share}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png")
  if(NOT EXISTS "${png}")
    continue()
  endif()
  # The signature, then the IHDR chunk: width and height, 4 bytes each, big-endian.
  file(READ "${png}" head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 16 signature)
  string(SUBSTRING "${head}" 32 8 width_hex)
  string(SUBSTRING "${head}" 40 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    fail("${png} is no PNG file")
  elseif(NOT width EQUAL size OR NOT height EQUAL size)
    fail("${png} is ${width}x${height}, not ${size}x${size}")
  endif()
endforeach()

# --- The files name each other --------------------------------------------
if(EXISTS "${desktop}" AND EXISTS "${mime_package}" AND EXISTS "${metainfo}")
  file(READ "${desktop}" entry)
  foreach(line "Exec=quenda %F" "Icon=${APP_ID}" "Terminal=false" "Type=Application")
    string(FIND "${entry}" "\n${line}\n" at)
    if(at EQUAL -1)
      fail("${desktop} lacks the line '${line}'")
    endif()
  endforeach()
  # The line's own separator is CMake's list separator.
  string(REGEX MATCH "\nMimeType=([^\n]*)" mime_line "${entry}")
  set(listed "${CMAKE_MATCH_1}")
  # Every type the package defines is one the entry opens, and the
  # playlists the desktop already knows are there too.
  file(READ "${mime_package}" package)
  string(REGEX MATCHALL "<mime-type type=\"[^\"]+\"" defined "${package}")
  list(TRANSFORM defined REPLACE "<mime-type type=\"([^\"]+)\"" "\\1")
  if(NOT "audio/x-spc" IN_LIST defined)
    fail("${mime_package} does not define audio/x-spc")
  endif()
  foreach(type ${defined} audio/x-mpegurl)
    if(NOT type IN_LIST listed)
      fail("the MimeType line of ${desktop} lacks ${type}")
    endif()
  endforeach()

  file(READ "${metainfo}" component)
  foreach(piece "<id>${APP_ID}</id>" "<launchable type=\"desktop-id\">${APP_ID}.desktop</launchable>"
                "<binary>quenda</binary>" "<binary>quenda-cli</binary>"
                "<release version=\"190511\"")
    string(FIND "${component}" "${piece}" at)
    if(at EQUAL -1)
      fail("${metainfo} lacks ${piece}")
    endif()
  endforeach()
endif()

# --- The desktop's own validators -----------------------------------------
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${desktop}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    fail("desktop-file-validate ${desktop}:\n${out}${err}")
  endif()
else()
  message(WARNING "SKIPPED: desktop-file-validate is not installed (Debian: desktop-file-utils)")
endif()

# The manual pages render without a warning.
find_program(GROFF groff)
if(GROFF)
  foreach(page quenda quenda-cli)
    execute_process(COMMAND "${GROFF}" -man -ww -z -Tutf8 "${share}/man/man1/${page}.1"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
      fail("groff -man -ww ${page}.1:\n${out}${err}")
    endif()
  endforeach()
else()
  message(WARNING "SKIPPED: groff is not installed (Debian: groff-base)")
endif()

find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net "${metainfo}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("appstreamcli validate --no-net ${metainfo}:\n${out}${err}")
  endif()
else()
  message(WARNING "SKIPPED: appstreamcli is not installed (Debian: appstream)")
endif()

# The database the desktop reads is built from the package; the tool reports
# a package it cannot read on stderr but still exits 0.
find_program(UPDATE_MIME_DATABASE update-mime-database)
if(UPDATE_MIME_DATABASE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_DIRS=${share}"
                          "${UPDATE_MIME_DATABASE}" "${share}/mime"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR "${out}${err}" MATCHES "Error|Failed|error")
    fail("update-mime-database ${share}/mime:\n${out}${err}")
  elseif(NOT EXISTS "${share}/mime/audio/x-spc.xml")
    fail("update-mime-database made no audio/x-spc of ${mime_package}")
  endif()
else()
  message(WARNING "SKIPPED: update-mime-database is not installed (Debian: shared-mime-info)")
endif()

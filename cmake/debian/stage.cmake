# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) between its install into the
# staging tree and the making of the package: adds what a Debian package
# carries and a plain install does not.

set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(man1 "${root}/${CPACK_QUENDA_MANDIR}/man1")
set(doc "${root}/${CPACK_QUENDA_DOCDIR}")
if(NOT IS_DIRECTORY "${man1}" OR NOT IS_DIRECTORY "${doc}")
  message(FATAL_ERROR "The staging tree ${root} lacks ${man1} or ${doc}")
endif()

# gzip -n leaves out the name and time stamp, so the same pages give the
# same bytes in every build; -9 as policy asks.
function(compress file)
  execute_process(COMMAND "${CPACK_QUENDA_GZIP}" -n -9 -f "${file}" RESULT_VARIABLE rc
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed (${rc}): ${err}")
  endif()
  file(CHMOD "${file}.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# cpack has stripped the programs; the compiler's version notes go as well,
# as Debian's own packaging tools drop them.
file(GLOB programs "${root}/bin/*")
foreach(program ${programs})
  execute_process(COMMAND "${CPACK_QUENDA_STRIP}" --remove-section=.comment --remove-section=.note
                          "${program}"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip ${program} failed (${rc}): ${err}")
  endif()
endforeach()

file(GLOB pages "${man1}/*.1")
if(NOT pages)
  message(FATAL_ERROR "No manual pages in ${man1}")
endif()
foreach(page ${pages})
  compress("${page}")
endforeach()

# A package whose version has no Debian revision is native: its changelog
# is changelog.gz.
file(COPY "${CPACK_QUENDA_PACKAGING_DIR}/copyright" "${CPACK_QUENDA_PACKAGING_DIR}/changelog"
     DESTINATION "${doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
compress("${doc}/changelog")

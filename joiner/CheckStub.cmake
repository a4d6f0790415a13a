# Run after linking the joiner: it travels in every package, so the build fails when it grows
# past LIMIT bytes or imports anything but the system DLLs it needs, or when its import
# directory is not in the conventional form (every DLL's entry with an import lookup table of
# its own, apart from its address table).
#   cmake -DEXE=... -DLIMIT=... -DOBJDUMP=... -P CheckStub.cmake
file(SIZE "${EXE}" size)
if(size GREATER LIMIT)
  message(FATAL_ERROR "${EXE} is ${size} bytes, more than the ${LIMIT} allowed")
endif()
execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot read the imports of ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
if(NOT imports)
  message(FATAL_ERROR "no imports found in ${EXE}")
endif()
foreach(line IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${line}")
  string(TOUPPER "${dll}" dll)
  if(NOT dll MATCHES "^(KERNEL32|USER32|GDI32|COMCTL32)\\.DLL$")
    message(FATAL_ERROR "${EXE} imports ${dll}; only KERNEL32, USER32, GDI32 and COMCTL32 are allowed")
  endif()
endforeach()
# The import directory's entries: " <rva> <lookup table> <time> <forwarder> <name> <address table>".
string(REGEX MATCHALL "\n [0-9a-f]+\t[0-9a-f]+ [0-9a-f]+ [0-9a-f]+ [0-9a-f]+ [0-9a-f]+" entries
       "${dump}")
list(LENGTH imports dlls)
list(LENGTH entries found)
math(EXPR expected "${dlls} + 1")  # and the entry of zeros that ends the directory
if(NOT found EQUAL expected)
  message(FATAL_ERROR "cannot read the import directory of ${EXE}")
endif()
# Every entry but the closing one names a lookup table, and not its address table.
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^\n [0-9a-f]+\t([0-9a-f]+) [0-9a-f]+ [0-9a-f]+ ([0-9a-f]+) ([0-9a-f]+)$"
         "\\1;\\2;\\3" fields "${entry}")
  list(GET fields 0 table)
  list(GET fields 1 name)
  list(GET fields 2 addresses)
  if(name STREQUAL "00000000")
    continue()  # the entry of zeros that ends the directory
  endif()
  if(table STREQUAL "00000000" OR table STREQUAL addresses)
    message(FATAL_ERROR "${EXE} has an import without a lookup table of its own (${table}); see orvik.ld")
  endif()
endforeach()

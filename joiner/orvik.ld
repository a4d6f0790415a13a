/* The joiner's sections: code, read-only data and imports in one, zero-filled data and the
   resources in their own. Every section costs its padding to 512 bytes in each package, and with
   a fourth section header the headers themselves no longer fit in 512 bytes. The imports are
   found by the symbols .idata$2 (the import directory, up to .idata$4), .idata$4 (the import
   lookup tables) and .idata$5 (the address table, which the loader makes writable while it fills
   it), as relative addresses. The import directory has the conventional form: each entry's
   lookup table names what the loader puts in its address table. CheckStub.cmake checks it. */
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ :
  {
    *(.text) *(SORT(.text$*)) *(.text.*)
    *(.rdata) *(SORT(.rdata$*))
    . = ALIGN(8);
    ".idata$2" = ABSOLUTE(. - __image_base__);
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    . = ALIGN(8);
    ".idata$4" = ABSOLUTE(. - __image_base__);
    KEEP (SORT(*)(.idata$4))
    ".idata$5" = ABSOLUTE(. - __image_base__);
    __IAT_start__ = .;
    SORT(*)(.idata$5)
    __IAT_end__ = .;
    ".idata$6" = ABSOLUTE(. - __image_base__);
    KEEP (SORT(*)(.idata$6))
    KEEP (SORT(*)(.idata$7))
  }
  /* Initialised data: there is none on purpose (it would cost a section); kept if it comes. */
  .data BLOCK(__section_alignment__) : { *(.data) *(SORT(.data$*)) }
  .bss BLOCK(__section_alignment__) : { *(.bss) *(COMMON) }
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4) { KEEP (*(.rsrc)) KEEP (*(.rsrc$*)) }
  /DISCARD/ : { *(.debug*) *(.drectve) *(.note.GNU-stack) }
}

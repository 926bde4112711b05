/* The 32-bit DLL's layout: the code shares its read-only section with the few constants, which
   would otherwise take a file block of their own; the export table keeps its own section, where
   the linker points the export directory at it. The DLL imports nothing, so it carries no import
   table. */
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ :
  {
    *(.text) *(SORT(.text$*)) *(.text.*)
    *(.rdata) *(SORT(.rdata$*))
  }
  .data BLOCK(__section_alignment__) :
  {
    *(.data) *(SORT(.data$*))
    *(.bss) *(COMMON)
  }
  .edata BLOCK(__section_alignment__) :
  {
    *(.edata)
  }
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4)
  {
    KEEP (*(.rsrc)) KEEP (*(.rsrc$*))
  }
  .reloc BLOCK(__section_alignment__) :
  {
    *(.reloc)
  }
  /DISCARD/ :
  {
    *(.idata*) *(.drectve) *(.note.GNU-stack) *(.gnu.lto_*) *(.eh_frame*) *(.ctors*) *(.dtors*)
  }
}

/* The 64-bit DLL's layout. Every function of the plug-in is a leaf that never moves the stack
   pointer, which x64 Windows unwinds without a table entry, so the DLL carries no .pdata or
   .xdata (tests/dll/check_pe.sh checks that no function would need one). Code and constants keep
   their own sections, the constants here being too many to share the code's last file block;
   the export table keeps its own, where the linker points the export directory at it. The DLL
   imports nothing, so it carries no import table. */
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ :
  {
    *(.text) *(SORT(.text$*)) *(.text.*)
  }
  .data BLOCK(__section_alignment__) :
  {
    *(.data) *(SORT(.data$*))
    *(.bss) *(COMMON)
  }
  .rdata BLOCK(__section_alignment__) :
  {
    *(.rdata) *(SORT(.rdata$*))
  }
  .pdata BLOCK(__section_alignment__) :
  {
    KEEP (*(.pdata*))
  }
  .xdata BLOCK(__section_alignment__) :
  {
    KEEP (*(.xdata*))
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

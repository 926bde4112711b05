/* The 32-bit recorder's two pieces in assembly (Windows API convention, callee removes its
   arguments). Elapse: the host's argument block (result address, 40-byte state, panel, sound) is
   handed to RecorderElapse as it lies on the stack, and Elapse removes its 52 bytes itself, so
   that the plug-in gets the very bytes and result address the host passed. RecorderCallStdcall:
   copies a call's arguments and calls the plug-in, then puts the stack back whatever the plug-in
   removed, and says how much that was. */
    .text

/* std::uint32_t RecorderCallStdcall(const void* fn, const void* args, std::uint32_t bytes,
                                     std::int32_t* removed), a C function. */
    .globl _RecorderCallStdcall
    .def _RecorderCallStdcall; .scl 2; .type 32; .endef
_RecorderCallStdcall:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    subl $4, %esp              /* -16(%ebp): where the arguments start */
    movl 16(%ebp), %ecx
    subl %ecx, %esp
    movl %esp, -16(%ebp)
    movl %esp, %edi
    movl 12(%ebp), %esi
    shrl $2, %ecx
    cld
    rep movsl
    call *8(%ebp)
    movl %esp, %ecx            /* the plug-in took esp - start off the stack */
    subl -16(%ebp), %ecx
    movl 20(%ebp), %edx
    movl %ecx, (%edx)
    leal -12(%ebp), %esp
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    ret

/* The export Elapse, HandleCommand* __stdcall (result, state, panel, sound). */
    .globl _Elapse@52
    .def _Elapse@52; .scl 2; .type 32; .endef
_Elapse@52:
    pushl %ebp
    movl %esp, %ebp
    leal 8(%ebp), %eax
    pushl %eax
    call _RecorderElapse
    movl %ebp, %esp
    popl %ebp
    ret $52

/* void ProbeCall(const void* fn, const void* args, uint32_t argBytes, ProbeResult* out), cdecl.
   Copies the argument area onto the stack, loads marker values into the registers the callee must
   preserve, calls, and records EAX, the stack bytes removed and the registers as the callee left
   them. The own frame is found again through a saved copy of EBP, so a callee that removes the
   wrong number of bytes or loses EBP does not take the caller down with it. */

    .text
    .globl _ProbeCall
_ProbeCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi

    movl 12(%ebp), %esi        /* args */
    movl 16(%ebp), %ecx        /* argBytes */
    subl %ecx, %esp
    movl %esp, %edi
    shrl $2, %ecx
    cld
    rep movsl

    movl %ebp, probeFrame
    movl %esp, probeEspBefore
    movl 8(%ebp), %eax         /* fn */
    movl $0xB0B0B0B1, %ebx
    movl $0x51515152, %esi
    movl $0xD1D1D1D2, %edi
    movl $0xEBEBEBE0, %ebp
    call *%eax
    movl %esp, probeEspAfter
    movl %ebp, probeEbp
    movl probeFrame, %ebp
    movl %eax, probeEax

    movl 20(%ebp), %eax        /* out */
    movl probeEax, %ecx
    movl %ecx, 0(%eax)
    movl probeEspAfter, %ecx
    subl probeEspBefore, %ecx
    movl %ecx, 4(%eax)
    movl %ebx, 8(%eax)
    movl %esi, 12(%eax)
    movl %edi, 16(%eax)
    movl probeEbp, %ecx
    movl %ecx, 20(%eax)

probeReturn:
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

/* Where a caught fault inside the callee resumes: the callee's frames are abandoned and
   ProbeCall returns to its caller as if the call had ended; the fault itself is recorded by the
   exception handler. */
    .globl _ProbeRecover
_ProbeRecover:
    fninit                     /* the callee may have died with values on the x87 stack */
    movl probeFrame, %ebp
    jmp probeReturn

    .data
    .balign 4
probeFrame:     .long 0
probeEspBefore: .long 0
probeEspAfter:  .long 0
probeEbp:       .long 0
probeEax:       .long 0

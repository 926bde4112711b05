/* void ProbeCall(const void* fn, const void* args, uint32_t argBytes, ProbeResult* out), cdecl.
   Copies the argument area onto the stack, loads marker values into the registers the callee must
   preserve and the floating-point settings the caller asked for, calls, and records EAX, the
   stack bytes removed, the registers, the flags and the floating-point state as the callee left
   them. The own frame is found again through a saved copy of EBP, and the own stack, direction
   flag, floating-point state and exception handler chain are put back before any of the probe's
   own code relies on them, so a callee that gets any of them wrong does not take the caller down
   with it. The offsets below are those of ProbeResult in CallProbe.h. */

    .text
    .globl _ProbeCall
_ProbeCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi

    movl %fs:0, %eax
    movl %eax, probeSeh
    fnstcw probeHostCw
    stmxcsr probeHostMxcsr

    /* The floating-point settings for the call: as asked, or as they are. */
    movl 20(%ebp), %edx        /* out */
    movl 44(%edx), %eax        /* x87ControlIn */
    testl %eax, %eax
    jz 1f
    fnclex
    movw %ax, probeScratch
    fldcw probeScratch
1:  movl 48(%edx), %eax        /* mxcsrIn */
    testl %eax, %eax
    jz 2f
    movl %eax, probeScratch
    ldmxcsr probeScratch
2:  fnstcw probeScratch
    movzwl probeScratch, %eax
    movl %eax, 52(%edx)        /* x87ControlUsed */
    stmxcsr 56(%edx)           /* mxcsrUsed */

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
    leal -12(%ebp), %esp       /* moves and lea leave the callee's flags as they are */
    pushfl
    popl probeFlags
    cld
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
    movl probeFlags, %ecx
    movl %ecx, 24(%eax)
    fnstenv probeEnv           /* control, status and tag words, 4 bytes apart */
    movzwl probeEnv, %ecx
    movl %ecx, 28(%eax)
    movzwl probeEnv+4, %ecx
    movl %ecx, 32(%eax)
    movzwl probeEnv+8, %ecx
    movl %ecx, 36(%eax)
    stmxcsr 40(%eax)

probeRestore:
    fninit
    fldcw probeHostCw
    ldmxcsr probeHostMxcsr
    movl probeSeh, %eax
    movl %eax, %fs:0
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

/* Where a caught fault inside the callee resumes: the callee's frames are abandoned (the stack
   pointer may be anything the callee left) and ProbeCall returns to its caller as if the call had
   ended; the fault itself is recorded by the exception handler. */
    .globl _ProbeRecover
_ProbeRecover:
    movl probeFrame, %ebp
    leal -12(%ebp), %esp
    cld
    jmp probeRestore

    .data
    .balign 4
probeFrame:     .long 0
probeEspBefore: .long 0
probeEspAfter:  .long 0
probeEbp:       .long 0
probeEax:       .long 0
probeFlags:     .long 0
probeSeh:       .long 0
probeHostCw:    .long 0
probeHostMxcsr: .long 0
probeScratch:   .long 0
probeEnv:       .space 28

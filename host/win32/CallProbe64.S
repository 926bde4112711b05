/* void ProbeCall(const void* fn, const uint64_t* registers, ProbeResult* out), Microsoft x64.
   Loads the four argument registers, the marker values into every register a callee must keep
   and the floating-point settings the caller asked for, calls fn with its home space and a
   16-byte aligned stack, and records RAX, how far RSP moved, RFLAGS, the floating-point state
   and the kept registers as the callee left them. The own frame is found again through a saved
   copy of RSP, and the direction flag and floating-point state are put back before any of the
   probe's own code relies on them, so a callee that gets any of them wrong does not take the
   caller down with it. Above the home space lies a zone of canary words, the caller's own
   stack, so that a callee writing past its home space is seen. The unwind directives describe
   the frame, so that an exception raised inside fn can be dispatched through it, and name
   ProbeFrameHandler (GuardedCall.cpp) as the frame's handler: a fault the callee does not
   handle with frames of its own reaches it last, as it would reach a host's handler. A lean call (a run's, which looks at nothing but the result, the stack and
   faults) records only those, with no canaries, markers, fill or settings of its own, puts the
   floating-point state back the cheap way when the callee left no exception pending (fnstenv and
   fninit cost more than a frame's own work) and restores the MXCSR an earlier call saved. The
   offsets below are those of ProbeResult in CallProbe64.h.

   Sections: the frame's layout and ProbeResult's offsets; ProbeCall (the full call: canaries,
   markers, fill and settings, then the records); probeRestore (the kept registers and the
   floating-point state put back); probeLeanCall and probeLeanRestore (a run's call); ProbeRecover
   (where a caught fault resumes). */

    .set HOME_BYTES, 32
    .set CANARY_WORDS, 16
    .set CANARY, 0xCA11E5FECA11E5FE
    .set CANARY_AT, HOME_BYTES
    .set XMM_AT, CANARY_AT + 8 * CANARY_WORDS
    .set FRAME_BYTES, XMM_AT + 16 * 10 + 8   /* the 8 bring RSP to a multiple of 16 */
    .set FILL_WORDS, 1024      /* stack the callee finds filled, below the return address */

    .set OUT_RAX, 0
    .set OUT_STACK_MOVED, 8
    .set OUT_EFLAGS, 16
    .set OUT_EAX, 20
    .set OUT_X87_CONTROL, 24
    .set OUT_X87_STATUS, 28
    .set OUT_X87_TAG, 32
    .set OUT_MXCSR, 36
    .set OUT_X87_CONTROL_IN, 40
    .set OUT_MXCSR_IN, 44
    .set OUT_X87_CONTROL_USED, 48
    .set OUT_MXCSR_USED, 52
    .set OUT_FILL_IN, 56
    .set OUT_CANARY_HIT, 64
    .set OUT_CALL_ALIGNMENT, 68
    .set OUT_KEPT, 72

    .text
    .globl ProbeCall
    .def ProbeCall; .scl 2; .type 32; .endef
    .seh_proc ProbeCall
ProbeCall:
    .seh_handler ProbeFrameHandler, @except
    pushq %rbp
    .seh_pushreg %rbp
    pushq %rbx
    .seh_pushreg %rbx
    pushq %rdi
    .seh_pushreg %rdi
    pushq %rsi
    .seh_pushreg %rsi
    pushq %r12
    .seh_pushreg %r12
    pushq %r13
    .seh_pushreg %r13
    pushq %r14
    .seh_pushreg %r14
    pushq %r15
    .seh_pushreg %r15
    subq $FRAME_BYTES, %rsp
    .seh_stackalloc FRAME_BYTES
    movdqa %xmm6, XMM_AT+0(%rsp)
    .seh_savexmm %xmm6, XMM_AT+0
    movdqa %xmm7, XMM_AT+16(%rsp)
    .seh_savexmm %xmm7, XMM_AT+16
    movdqa %xmm8, XMM_AT+32(%rsp)
    .seh_savexmm %xmm8, XMM_AT+32
    movdqa %xmm9, XMM_AT+48(%rsp)
    .seh_savexmm %xmm9, XMM_AT+48
    movdqa %xmm10, XMM_AT+64(%rsp)
    .seh_savexmm %xmm10, XMM_AT+64
    movdqa %xmm11, XMM_AT+80(%rsp)
    .seh_savexmm %xmm11, XMM_AT+80
    movdqa %xmm12, XMM_AT+96(%rsp)
    .seh_savexmm %xmm12, XMM_AT+96
    movdqa %xmm13, XMM_AT+112(%rsp)
    .seh_savexmm %xmm13, XMM_AT+112
    movdqa %xmm14, XMM_AT+128(%rsp)
    .seh_savexmm %xmm14, XMM_AT+128
    movdqa %xmm15, XMM_AT+144(%rsp)
    .seh_savexmm %xmm15, XMM_AT+144
    .seh_endprologue

    movq %rsp, probeFrame(%rip)
    movq %rcx, probeFn(%rip)
    movq %r8, probeOut(%rip)
    fnstcw probeHostCw(%rip)
    /* A lean caller keeps its MXCSR from call to call (see CallProbe64.h), so the one saved by an
       earlier call stands: reading MXCSR costs as much as a fifth of a frame's own work. */
    cmpl $0, probeLean(%rip)
    je 1f
    cmpl $0, probeHostMxcsrSaved(%rip)
    jne probeLeanCall
    stmxcsr probeHostMxcsr(%rip)
    movl $1, probeHostMxcsrSaved(%rip)
    jmp probeLeanCall
1:  stmxcsr probeHostMxcsr(%rip)
    movl $1, probeHostMxcsrSaved(%rip)
    /* The canaries two to a store. */
    movq $CANARY, %rax
    movq %rax, %xmm0
    punpcklqdq %xmm0, %xmm0
    .set word, 0
    .rept CANARY_WORDS / 2
    movdqu %xmm0, CANARY_AT + 16 * word(%rsp)
    .set word, word + 1
    .endr
    cld

    /* The floating-point settings for the call: as asked, or as they are. */
    movl OUT_X87_CONTROL_IN(%r8), %eax
    testl %eax, %eax
    jz 2f
    fnclex
    movw %ax, probeScratch(%rip)
    fldcw probeScratch(%rip)
2:  movl OUT_MXCSR_IN(%r8), %eax
    testl %eax, %eax
    jz 3f
    movl %eax, probeScratch(%rip)
    ldmxcsr probeScratch(%rip)
3:  cmpl $0, probeLean(%rip)
    jne 35f
    fnstcw probeScratch(%rip)
    movzwl probeScratch(%rip), %eax
    movl %eax, OUT_X87_CONTROL_USED(%r8)
    stmxcsr OUT_MXCSR_USED(%r8)
35:

    /* With a fill pattern, the stack below the return address and the scratch registers start
       with it, so that a callee reading what it never wrote reads the pattern. The fill runs
       downwards so that the stack grows one page at a time, as Windows requires. */
    movq OUT_FILL_IN(%r8), %rax
    movq %rax, probeFill(%rip)
    testq %rax, %rax
    jz 4f
    leaq -16(%rsp), %rdi
    movl $FILL_WORDS, %ecx
    std
    rep stosq
    cld
4:
    movq %rsp, %rax
    andl $15, %eax
    movl %eax, OUT_CALL_ALIGNMENT(%r8)

    movq %rdx, %r10            /* registers */
    movq 0(%r10), %rcx
    movq 8(%r10), %rdx
    movq 16(%r10), %r8
    movq 24(%r10), %r9
    leaq kProbeMarkers(%rip), %r11
    movq 0(%r11), %rbx
    movq 8(%r11), %rbp
    movq 16(%r11), %rdi
    movq 24(%r11), %rsi
    movq 32(%r11), %r12
    movq 40(%r11), %r13
    movq 48(%r11), %r14
    movq 56(%r11), %r15
    movdqu 64(%r11), %xmm6
    movdqu 80(%r11), %xmm7
    movdqu 96(%r11), %xmm8
    movdqu 112(%r11), %xmm9
    movdqu 128(%r11), %xmm10
    movdqu 144(%r11), %xmm11
    movdqu 160(%r11), %xmm12
    movdqu 176(%r11), %xmm13
    movdqu 192(%r11), %xmm14
    movdqu 208(%r11), %xmm15
    movq probeFill(%rip), %rax
    movq %rax, %r10
    movq %rax, %r11
    call *probeFn(%rip)
    movq %rsp, probeRspAfter(%rip)
    movq probeFrame(%rip), %rsp
    /* jecxz leaves the flags as they are; a lean call does not record them. */
    movl probeLean(%rip), %ecx
    jecxz 7f
    cld
    jmp 8f
7:  pushfq
    popq probeFlags(%rip)
    cld
8:  movq %rax, probeRax(%rip)

    movq probeOut(%rip), %rax
    movq probeRax(%rip), %r10
    movq %r10, OUT_RAX(%rax)
    movl %r10d, OUT_EAX(%rax)
    movq probeRspAfter(%rip), %r10
    subq %rsp, %r10
    movq %r10, OUT_STACK_MOVED(%rax)
    cmpl $0, probeLean(%rip)
    jne probeLeanRestore
    movl probeFlags(%rip), %r10d   /* RFLAGS' upper half is reserved */
    movl %r10d, OUT_EFLAGS(%rax)
    movq %rbx, OUT_KEPT+0(%rax)
    movq %rbp, OUT_KEPT+8(%rax)
    movq %rdi, OUT_KEPT+16(%rax)
    movq %rsi, OUT_KEPT+24(%rax)
    movq %r12, OUT_KEPT+32(%rax)
    movq %r13, OUT_KEPT+40(%rax)
    movq %r14, OUT_KEPT+48(%rax)
    movq %r15, OUT_KEPT+56(%rax)
    movdqu %xmm6, OUT_KEPT+64(%rax)
    movdqu %xmm7, OUT_KEPT+80(%rax)
    movdqu %xmm8, OUT_KEPT+96(%rax)
    movdqu %xmm9, OUT_KEPT+112(%rax)
    movdqu %xmm10, OUT_KEPT+128(%rax)
    movdqu %xmm11, OUT_KEPT+144(%rax)
    movdqu %xmm12, OUT_KEPT+160(%rax)
    movdqu %xmm13, OUT_KEPT+176(%rax)
    movdqu %xmm14, OUT_KEPT+192(%rax)
    movdqu %xmm15, OUT_KEPT+208(%rax)
    fnstenv probeEnv(%rip)     /* control, status and tag words, 4 bytes apart */
    movzwl probeEnv(%rip), %ecx
    movl %ecx, OUT_X87_CONTROL(%rax)
    movzwl probeEnv+4(%rip), %ecx
    movl %ecx, OUT_X87_STATUS(%rax)
    movzwl probeEnv+8(%rip), %ecx
    movl %ecx, OUT_X87_TAG(%rax)
    stmxcsr OUT_MXCSR(%rax)

    /* canaryHit: 1 + the index of the lowest canary word the callee changed, or 0. */
    movl $0, OUT_CANARY_HIT(%rax)
    movq $CANARY, %rdx
    xorl %ecx, %ecx
5:  cmpq %rdx, CANARY_AT(%rsp,%rcx,8)
    jne 6f
    incl %ecx
    cmpl $CANARY_WORDS, %ecx
    jne 5b
    jmp probeRestore
6:  incl %ecx
    movl %ecx, OUT_CANARY_HIT(%rax)

    /* The caller's floating-point settings are its own, whatever the callee did with them. */
probeRestore:
    fninit
probeRestoreSettings:
    fldcw probeHostCw(%rip)
    ldmxcsr probeHostMxcsr(%rip)
    movdqa XMM_AT+0(%rsp), %xmm6
    movdqa XMM_AT+16(%rsp), %xmm7
    movdqa XMM_AT+32(%rsp), %xmm8
    movdqa XMM_AT+48(%rsp), %xmm9
    movdqa XMM_AT+64(%rsp), %xmm10
    movdqa XMM_AT+80(%rsp), %xmm11
    movdqa XMM_AT+96(%rsp), %xmm12
    movdqa XMM_AT+112(%rsp), %xmm13
    movdqa XMM_AT+128(%rsp), %xmm14
    movdqa XMM_AT+144(%rsp), %xmm15
    addq $FRAME_BYTES, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rsi
    popq %rdi
    popq %rbx
    popq %rbp
    ret

/* A lean call records nothing that the canaries, the markers, a fill or the settings asked for
   would show, so it makes the call with none of them, and records the result and how far RSP
   moved straight from registers. */
probeLeanCall:
    cld
    movq %rdx, %r10            /* registers */
    movq 0(%r10), %rcx
    movq 8(%r10), %rdx
    movq 16(%r10), %r8
    movq 24(%r10), %r9
    call *probeFn(%rip)
    movq %rsp, %r11
    movq probeFrame(%rip), %rsp
    cld
    subq %rsp, %r11
    movq probeOut(%rip), %r10
    movq %rax, OUT_RAX(%r10)
    movl %eax, OUT_EAX(%r10)
    movq %r11, OUT_STACK_MOVED(%r10)

/* With no exception flag set (EMMS would raise a pending one) and the x87 stack's top where it
   was, emptying the stack and loading the host's settings leaves what fninit would leave. */
probeLeanRestore:
    fnstsw %ax
    testw $0x38FF, %ax         /* TOP, the exception summary, stack fault and exception flags */
    jnz probeRestore
    emms
    jmp probeRestoreSettings
    .seh_endproc

/* Where a caught fault inside the callee resumes: the callee's frames are abandoned (the stack
   pointer may be anything the callee left) and ProbeCall returns to its caller as if the call
   had ended; the fault itself is recorded by the exception handler. */
    .globl ProbeRecover
    .def ProbeRecover; .scl 2; .type 32; .endef
ProbeRecover:
    movq probeFrame(%rip), %rsp
    cld
    jmp probeRestore

    .section .rdata,"dr"
    .balign 16
    .globl kProbeMarkers
kProbeMarkers:                 /* RBX, RBP, RDI, RSI, R12 to R15, then XMM6 to XMM15 */
    .quad 0xB0B0B0B0B0B0B0B1, 0xEBEBEBEBEBEBEBE0, 0xD1D1D1D1D1D1D1D2, 0x5151515151515152
    .quad 0x1212121212121213, 0x1313131313131314, 0x1414141414141415, 0x1515151515151516
    .quad 0x060606066C6F7778, 0x0606060668696768
    .quad 0x070707076C6F7778, 0x0707070768696768
    .quad 0x080808086C6F7778, 0x0808080868696768
    .quad 0x090909096C6F7778, 0x0909090968696768
    .quad 0x0A0A0A0A6C6F7778, 0x0A0A0A0A68696768
    .quad 0x0B0B0B0B6C6F7778, 0x0B0B0B0B68696768
    .quad 0x0C0C0C0C6C6F7778, 0x0C0C0C0C68696768
    .quad 0x0D0D0D0D6C6F7778, 0x0D0D0D0D68696768
    .quad 0x0E0E0E0E6C6F7778, 0x0E0E0E0E68696768
    .quad 0x0F0F0F0F6C6F7778, 0x0F0F0F0F68696768

    .data
    .balign 8
    .globl probeLean
probeLean:        .long 0
    .balign 8
probeFn:          .quad 0
probeFrame:       .quad 0
probeOut:         .quad 0
probeRspAfter:    .quad 0
probeRax:         .quad 0
probeFlags:       .quad 0
probeFill:        .quad 0
probeHostCw:      .long 0
probeHostMxcsr:   .long 0
probeHostMxcsrSaved: .long 0
probeScratch:     .long 0
    .balign 8
probeEnv:         .space 28

/* void ProbeCall64(const void* fn, const uint64_t* args, ProbeResult64* out), Microsoft x64.
   Loads the four argument registers and the marker values into every register a callee must
   keep, calls fn with its home space and an aligned stack, and records RAX, how far RSP moved,
   RFLAGS, MXCSR and the kept registers as the callee left them. The own frame is found again
   through a saved copy of RSP, so a callee that loses RSP or RBP does not take the caller down
   with it. The unwind directives describe the frame, so that an exception raised inside fn can
   be dispatched through it to the program's handlers. */

    .text
    .globl ProbeCall64
    .def ProbeCall64; .scl 2; .type 32; .endef
    .seh_proc ProbeCall64
ProbeCall64:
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
    /* From RSP up: 32 bytes of home space for fn, the guard words, the caller's XMM6 to XMM15,
       and 8 bytes that bring RSP to a multiple of 16. */
    subq $232, %rsp
    .seh_stackalloc 232
    movdqa %xmm6, 64(%rsp)
    .seh_savexmm %xmm6, 64
    movdqa %xmm7, 80(%rsp)
    .seh_savexmm %xmm7, 80
    movdqa %xmm8, 96(%rsp)
    .seh_savexmm %xmm8, 96
    movdqa %xmm9, 112(%rsp)
    .seh_savexmm %xmm9, 112
    movdqa %xmm10, 128(%rsp)
    .seh_savexmm %xmm10, 128
    movdqa %xmm11, 144(%rsp)
    .seh_savexmm %xmm11, 144
    movdqa %xmm12, 160(%rsp)
    .seh_savexmm %xmm12, 160
    movdqa %xmm13, 176(%rsp)
    .seh_savexmm %xmm13, 176
    movdqa %xmm14, 192(%rsp)
    .seh_savexmm %xmm14, 192
    movdqa %xmm15, 208(%rsp)
    .seh_savexmm %xmm15, 208
    .seh_endprologue

    movq %rsp, probeFrame(%rip)
    movq %r8, probeOut(%rip)
    stmxcsr probeMxcsrBefore(%rip)
    movq kProbeGuardMarker(%rip), %rax
    movq %rax, 32(%rsp)
    movq %rax, 40(%rsp)
    movq %rax, 48(%rsp)
    movq %rax, 56(%rsp)

    movq %rcx, %rax            /* fn */
    movq %rdx, %r10            /* args */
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
    cld
    call *%rax
    movq %rsp, probeRspAfter(%rip)
    movq %rax, probeRax(%rip)
    movq probeFrame(%rip), %rsp
    pushfq
    popq %rax
    movq %rax, probeFlags(%rip)
    stmxcsr probeMxcsrAfter(%rip)

    movq probeOut(%rip), %rax
    movq probeRax(%rip), %r10
    movq %r10, 0(%rax)
    movq probeRspAfter(%rip), %r10
    subq %rsp, %r10
    movq %r10, 8(%rax)
    movq probeFlags(%rip), %r10
    movq %r10, 16(%rax)
    movl probeMxcsrBefore(%rip), %r10d
    movl %r10d, 24(%rax)
    movl probeMxcsrAfter(%rip), %r10d
    movl %r10d, 28(%rax)
    movq %rbx, 32(%rax)
    movq %rbp, 40(%rax)
    movq %rdi, 48(%rax)
    movq %rsi, 56(%rax)
    movq %r12, 64(%rax)
    movq %r13, 72(%rax)
    movq %r14, 80(%rax)
    movq %r15, 88(%rax)
    movdqu %xmm6, 96(%rax)
    movdqu %xmm7, 112(%rax)
    movdqu %xmm8, 128(%rax)
    movdqu %xmm9, 144(%rax)
    movdqu %xmm10, 160(%rax)
    movdqu %xmm11, 176(%rax)
    movdqu %xmm12, 192(%rax)
    movdqu %xmm13, 208(%rax)
    movdqu %xmm14, 224(%rax)
    movdqu %xmm15, 240(%rax)
    movq 32(%rsp), %r10
    movq %r10, 256(%rax)
    movq 40(%rsp), %r10
    movq %r10, 264(%rax)
    movq 48(%rsp), %r10
    movq %r10, 272(%rax)
    movq 56(%rsp), %r10
    movq %r10, 280(%rax)
    /* The caller's MXCSR control bits are its own, whatever the callee did with them. */
    ldmxcsr probeMxcsrBefore(%rip)

probeReturn:
    movdqa 64(%rsp), %xmm6
    movdqa 80(%rsp), %xmm7
    movdqa 96(%rsp), %xmm8
    movdqa 112(%rsp), %xmm9
    movdqa 128(%rsp), %xmm10
    movdqa 144(%rsp), %xmm11
    movdqa 160(%rsp), %xmm12
    movdqa 176(%rsp), %xmm13
    movdqa 192(%rsp), %xmm14
    movdqa 208(%rsp), %xmm15
    addq $232, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rsi
    popq %rdi
    popq %rbx
    popq %rbp
    ret
    .seh_endproc

/* Where a caught fault inside the callee resumes: the callee's frames are abandoned and
   ProbeCall64 returns to its caller as if the call had ended; the fault itself is recorded by the
   exception handler. */
    .globl ProbeRecover64
    .def ProbeRecover64; .scl 2; .type 32; .endef
ProbeRecover64:
    movq probeFrame(%rip), %rsp
    cld
    fninit                     /* the callee may have died with values on the x87 stack */
    ldmxcsr probeMxcsrBefore(%rip)
    jmp probeReturn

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
    .globl kProbeGuardMarker
kProbeGuardMarker:
    .quad 0x6775617264776F72

    .data
    .balign 8
probeFrame:       .quad 0
probeOut:         .quad 0
probeRspAfter:    .quad 0
probeRax:         .quad 0
probeFlags:       .quad 0
probeMxcsrBefore: .long 0
probeMxcsrAfter:  .long 0

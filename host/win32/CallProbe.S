/* void ProbeCall(const void* fn, const void* args, uint32_t argBytes, ProbeResult* out), cdecl.
   Copies the argument area onto the stack, loads marker values into the registers the callee must
   preserve and the floating-point settings the caller asked for, calls, and records EAX, the
   stack bytes removed, the registers, the flags and the floating-point state as the callee left
   them. The own frame is found again through a saved copy of EBP, and the own stack, direction
   flag, floating-point state and exception handler chain are put back before any of the probe's
   own code relies on them, so a callee that gets any of them wrong does not take the caller down
   with it. The probe's frame carries an exception registration on the thread's handler chain
   (FS:[0]), the callee's caller's: a fault the callee does not handle with frames of its own
   reaches ProbeFrameHandler (GuardedCall.cpp) last, as it would reach a host's handler. Between
   the arguments and that registration lies a zone of canary words, so that a callee writing past its arguments into its caller's frame is seen rather
   than corrupting the caller. A lean call (a run's, which looks at nothing but the result, the
   stack and faults) records only those, puts the floating-point state back
   the cheap way when the callee left no exception pending (fnstenv and fninit cost more than a
   frame's own work) and restores the MXCSR an earlier call saved.
   ProbeElapse is the same call, always lean, with Elapse's argument area given by its parts (see
   CallProbe.h).
   The offsets below are those of ProbeResult in CallProbe.h. */

    .set CANARY_WORDS, 16
    .set CANARY, 0xCA11E5FE
    .set SEH_RECORD_BYTES, 8    /* the next registration, then the handler */
    .set FRAME_BELOW_EBP, 12 + SEH_RECORD_BYTES + 4 * CANARY_WORDS  /* EBX, ESI, EDI, the
                                                           registration, then the canaries */
    .set FILL_WORDS, 2048      /* stack the callee finds filled, below its arguments */
    .set VEHICLE_WORDS, 10     /* ats::VehicleState */
    .set ELAPSE_ARG_BYTES, 8 + 4 * VEHICLE_WORDS

/* Everything up to the argument area, for a caller whose ProbeResult pointer is at
   out(%ebp) and whose argument area is argBytes bytes (an operand); a frame's call (frame 1)
   is lean with the settings in effect and no fill, and reads none of them from out. */
.macro PROBE_ENTER out, argBytes, frame=0
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %fs:0, %eax
    movl %eax, probeSeh
    pushl $_ProbeFrameHandler
    pushl %eax
    movl %esp, %fs:0
    subl $4 * CANARY_WORDS, %esp
.if \frame == 0
    /* The canaries four to a store: the same words as pushed one by one, in fewer steps. A
       frame's call, which is lean, checks none of them, and leaves the zone as it finds it. */
    movl $CANARY, %eax
    movd %eax, %xmm0
    pshufd $0, %xmm0, %xmm0
    .set word, 0
    .rept CANARY_WORDS / 4
    movdqu %xmm0, 16 * word(%esp)
    .set word, word + 1
    .endr
.endif

    fnstcw probeHostCw
    movl \out(%ebp), %edx
    movl %edx, probeOut
.if \frame == 0
    cmpl $0, _probeLean
    je 1f
.endif
    /* A lean caller keeps its MXCSR from call to call (see CallProbe.h), so the one saved by an
       earlier call stands: reading MXCSR costs as much as a fifth of a frame's own work. */
    cmpl $0, probeHostMxcsrSaved
    jne 11f
1:  stmxcsr probeHostMxcsr
    movl $1, probeHostMxcsrSaved
11:
.if \frame == 0
    /* The floating-point settings for the call: as asked, or as they are. */
    movl 44(%edx), %eax        /* x87ControlIn */
    testl %eax, %eax
    jz 2f
    fnclex
    movw %ax, probeScratch
    fldcw probeScratch
2:  movl 48(%edx), %eax        /* mxcsrIn */
    testl %eax, %eax
    jz 3f
    movl %eax, probeScratch
    ldmxcsr probeScratch
3:  cmpl $0, _probeLean
    jne 35f
    fnstcw probeScratch
    movzwl probeScratch, %eax
    movl %eax, 52(%edx)        /* x87ControlUsed */
    stmxcsr 56(%edx)           /* mxcsrUsed */
35:

    /* With a fill pattern, the stack below the arguments and the scratch registers start with
       it, so that a callee reading what it never wrote reads the pattern. The fill runs
       downwards so that the stack grows one page at a time, as Windows requires. */
    movl 60(%edx), %eax        /* fillIn */
    movl %eax, probeFill
    testl %eax, %eax
    jz 4f
    movl %esp, %edi
    subl \argBytes, %edi
    subl $4, %edi
    movl $FILL_WORDS, %ecx
    std
    rep stosl
    cld
4:
.endif
.endm

/* The call with the argument area in place: the registers filled with fill (an operand) and the
   markers, the own frame and stack pointer kept where the callee cannot change them. */
.macro PROBE_CALL_FN fill
    movl 8(%ebp), %eax
    movl %eax, probeFn
    movl %ebp, probeFrame
    movl %esp, probeEspBefore
    movl \fill, %eax
    movl \fill, %ecx
    movl \fill, %edx
    movl $0xB0B0B0B1, %ebx
    movl $0x51515152, %esi
    movl $0xD1D1D1D2, %edi
    movl $0xEBEBEBE0, %ebp
    call *probeFn
.endm

    .text
    .globl _ProbeCall
_ProbeCall:
    PROBE_ENTER 20, 16(%ebp)
    /* A few words: a loop costs less than starting a string move, and word by word the loads
       take their values straight from the caller's stores of them, which wider loads cannot. */
    movl 12(%ebp), %esi        /* args */
    movl 16(%ebp), %ecx        /* argBytes */
    subl %ecx, %esp
    shrl $2, %ecx
    jz probeCallFn
41: movl -4(%esi,%ecx,4), %eax
    movl %eax, -4(%esp,%ecx,4)
    decl %ecx
    jnz 41b
    jmp probeCallFn

/* Elapse's argument area put together from its parts, word by word: the result's address, the
   vehicle's state straight from the caller's record, and the two arrays; then the call, and as a
   lean call records, only the result and the stack bytes removed. */
    .globl _ProbeElapse
_ProbeElapse:
    PROBE_ENTER 28, $ELAPSE_ARG_BYTES, 1
    subl $ELAPSE_ARG_BYTES, %esp
    movl 12(%ebp), %eax        /* result */
    movl %eax, 0(%esp)
    movl 16(%ebp), %esi        /* vehicle */
    .set word, 0
    .rept VEHICLE_WORDS
    movl 4 * word(%esi), %eax
    movl %eax, 4 + 4 * word(%esp)
    .set word, word + 1
    .endr
    movl 20(%ebp), %eax        /* panel */
    movl %eax, 4 + 4 * VEHICLE_WORDS(%esp)
    movl 24(%ebp), %eax        /* sound */
    movl %eax, 8 + 4 * VEHICLE_WORDS(%esp)
    PROBE_CALL_FN $0
    movl %esp, %edx
    movl probeFrame, %ebp
    leal -FRAME_BELOW_EBP(%ebp), %esp
    cld
    subl probeEspBefore, %edx
    movl probeOut, %ecx
    movl %eax, 0(%ecx)
    movl %edx, 4(%ecx)
    jmp probeLeanRestore

probeCallFn:
    PROBE_CALL_FN probeFill
    movl %ebp, probeEbp
    movl %esp, %edx
    movl probeFrame, %ebp
    /* Below the canaries, where only the callee's own arguments were; moves and lea leave the
       callee's flags as they are. */
    leal -FRAME_BELOW_EBP(%ebp), %esp
    /* jecxz leaves the flags as they are; a lean call does not record them. */
    movl _probeLean, %ecx
    jecxz 7f
    cld
    jmp 8f
7:  pushfl
    popl probeFlags
    cld
8:  subl probeEspBefore, %edx
    movl probeOut, %ecx
    movl %eax, 0(%ecx)
    movl %edx, 4(%ecx)
    movl %ecx, %eax
    cmpl $0, _probeLean
    jne probeLeanRestore
    movl %ebx, 8(%ecx)
    movl %esi, 12(%ecx)
    movl %edi, 16(%ecx)
    movl probeEbp, %edx
    movl %edx, 20(%ecx)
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

    /* canaryHit: 1 + the index of the lowest canary word the callee changed, or 0. */
    movl $0, 64(%eax)
    xorl %ecx, %ecx
5:  cmpl $CANARY, -FRAME_BELOW_EBP(%ebp,%ecx,4)
    jne 6f
    incl %ecx
    cmpl $CANARY_WORDS, %ecx
    jne 5b
    jmp probeRestore
6:  incl %ecx
    movl %ecx, 64(%eax)

probeRestore:
    fninit
probeRestoreSettings:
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

/* With no exception flag set (EMMS would raise a pending one) and the x87 stack's top where it
   was, emptying the stack and loading the host's settings leaves what fninit would leave. */
probeLeanRestore:
    fnstsw %ax
    testw $0x38FF, %ax         /* TOP, the exception summary, stack fault and exception flags */
    jnz probeRestore
    emms
    jmp probeRestoreSettings

/* Where a caught fault inside the callee resumes: the callee's frames are abandoned (the stack
   pointer may be anything the callee left) and ProbeCall returns to its caller as if the call had
   ended; the fault itself is recorded by the exception handler. */
    .globl _ProbeRecover
_ProbeRecover:
    movl probeFrame, %ebp
    leal -FRAME_BELOW_EBP(%ebp), %esp
    cld
    jmp probeRestore

    .data
    .balign 4
    .globl _probeLean
_probeLean:     .long 0
probeFn:        .long 0
probeFrame:     .long 0
probeEspBefore: .long 0
probeOut:       .long 0
probeEbp:       .long 0
probeFlags:     .long 0
probeFill:      .long 0
probeSeh:       .long 0
probeHostCw:    .long 0
probeHostMxcsr: .long 0
probeHostMxcsrSaved: .long 0
probeScratch:   .long 0
probeEnv:       .space 28

/* The floor's Elapse for the 64-bit DLL, written by hand in the Microsoft x64 convention (the
   result area's address in RCX and returned in RAX, panel in R8, sound in R9): the least work
   the outputs of a frame need, over a state laid out as the outputs. It makes the 58 stores and
   resets every frame must make (the handle command's four fields, the ten panel slots, the
   twenty-three sound slots and the twenty-one one-shot commands set back to continue) in
   16-byte moves, which is all the 64-bit DLL's machine has: the runs of the state to their runs
   of slots, the slots that always hold 0 from immediates, and the continues from one constant.
   No loop, branch or decision: 29 instructions, return included. */

    .set SOUND_CONTINUE, 2

    .data
    .balign 16
/* The state, each run as its slots lie. */
floorCommand:   .long 0, 0, 0, 0          /* brake, power, reverser, constant speed */
floorPanelA:    .long 0, 0, 0, 0          /* panel slots 0 to 3 */
floorPanelB:    .long 1, 0, 0, 0          /* panel slots 8 to 11 */
floorSounds:    .fill 21, 4, SOUND_CONTINUE  /* sound slots 7 to 12, then 100 to 114 */

    .section .rdata, "dr"
    .balign 16
floorContinue:  .long SOUND_CONTINUE, SOUND_CONTINUE, SOUND_CONTINUE, SOUND_CONTINUE

    .text
    .globl Elapse
Elapse:
    movdqu  floorCommand(%rip), %xmm0
    movups  %xmm0, (%rcx)
    movdqu  floorPanelA(%rip), %xmm1
    movups  %xmm1, (%r8)                  /* panel 0 to 3 */
    movq    $0, 16(%r8)                   /* panel 4, 5 */
    movdqu  floorPanelB(%rip), %xmm2
    movups  %xmm2, 32(%r8)                /* panel 8 to 11 */
    movq    $0, (%r9)                     /* sound 0, 1 */
    movdqu  floorSounds(%rip), %xmm3
    movups  %xmm3, 28(%r9)                /* sound 7 to 10 */
    movq    floorSounds+16(%rip), %xmm4
    movq    %xmm4, 44(%r9)                /* sound 11, 12 */
    movdqu  floorSounds+24(%rip), %xmm5
    movups  %xmm5, 400(%r9)               /* sound 100 to 103 */
    movdqu  floorSounds+40(%rip), %xmm3
    movups  %xmm3, 416(%r9)               /* sound 104 to 107 */
    movdqu  floorSounds+56(%rip), %xmm4
    movups  %xmm4, 432(%r9)               /* sound 108 to 111 */
    movdqu  floorSounds+68(%rip), %xmm5
    movups  %xmm5, 444(%r9)               /* sound 111 to 114, the last four */
    movdqa  floorContinue(%rip), %xmm0    /* the 84 bytes of commands back to continue */
    movups  %xmm0, floorSounds(%rip)
    movups  %xmm0, floorSounds+16(%rip)
    movups  %xmm0, floorSounds+32(%rip)
    movups  %xmm0, floorSounds+48(%rip)
    movups  %xmm0, floorSounds+64(%rip)
    movups  %xmm0, floorSounds+68(%rip)
    movq    %rcx, %rax
    ret

/* The floor's Elapse for the 32-bit DLL, written by hand in the Windows API convention (the
   result area's address at 4(%esp) and returned in EAX, the 40-byte VehicleState from 8(%esp),
   panel at 48(%esp), sound at 52(%esp), 52 bytes removed on return): the least work the outputs
   of a frame need, over a state laid out as the outputs. It makes the 58 stores and resets every
   frame must make (the handle command's four fields, the ten panel slots, the twenty-three sound
   slots and the twenty-one one-shot commands set back to continue) with the general registers,
   all that the 32-bit DLL's machine has (no wide moves): each value of the state loaded and
   stored, the slots that always hold 0 and the continues as immediates. No loop, branch or
   decision: 93 instructions, return included. */

    .set SOUND_CONTINUE, 2

    .data
    .balign 4
floorCommand:   .long 0, 0, 0                /* brake, power, reverser */
floorPanelA:    .long 0, 0, 0, 0             /* panel slots 0 to 3 (slot 2 is always 0) */
floorPanelB:    .long 1, 0, 0, 0             /* panel slots 8 to 11 */
floorSounds:    .fill 21, 4, SOUND_CONTINUE  /* sound slots 7 to 12, then 100 to 114 */

/* One value of the state to its place, through ECX. */
.macro COPY from, to
    movl    \from, %ecx
    movl    %ecx, \to
.endm

    .text
    .globl _Elapse@52
_Elapse@52:
    movl    4(%esp), %eax                 /* the result area */
    COPY    floorCommand, (%eax)
    COPY    floorCommand+4, 4(%eax)
    COPY    floorCommand+8, 8(%eax)
    movl    $0, 12(%eax)
    movl    48(%esp), %edx                /* panel */
    COPY    floorPanelA, (%edx)
    COPY    floorPanelA+4, 4(%edx)
    movl    $0, 8(%edx)
    COPY    floorPanelA+12, 12(%edx)
    movl    $0, 16(%edx)
    movl    $0, 20(%edx)
    COPY    floorPanelB, 32(%edx)
    COPY    floorPanelB+4, 36(%edx)
    COPY    floorPanelB+8, 40(%edx)
    COPY    floorPanelB+12, 44(%edx)
    movl    52(%esp), %edx                /* sound */
    movl    $0, (%edx)
    movl    $0, 4(%edx)
    .irp k, 0, 1, 2, 3, 4, 5
    COPY    floorSounds+4*\k, 28+4*\k(%edx)          /* sound 7 to 12 */
    .endr
    .irp k, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14
    COPY    floorSounds+24+4*\k, 400+4*\k(%edx)      /* sound 100 to 114 */
    .endr
    .irp k, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20
    movl    $SOUND_CONTINUE, floorSounds+4*\k
    .endr
    ret     $52

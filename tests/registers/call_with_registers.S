// tk_call_with_registers(RegisterCall* call): calls call->entry with ymm0..ymm7
// loaded from call->in and the stack arguments call->stack at [esp] (32-byte
// aligned), then stores ymm0..ymm7 to call->out, EAX and EDX, and st0 when
// call->x87 is set. Nothing touches a vector register between the loads and
// the call or between the return and the stores. Layout (register_call.h):
//   in[8][32] @0, out[8][32] @256, stack[32] @512, entry @640, eax @644,
//   edx @648, x87 @652, st0 @656.
	.text
	.globl	tk_call_with_registers
	.type	tk_call_with_registers,@function
tk_call_with_registers:
	push	%ebp
	mov	%esp, %ebp
	push	%ebx
	push	%esi
	push	%edi
	mov	8(%ebp), %ebx
	sub	$128, %esp
	and	$-32, %esp
	xor	%ecx, %ecx
1:	mov	512(%ebx,%ecx,4), %eax
	mov	%eax, (%esp,%ecx,4)
	inc	%ecx
	cmp	$32, %ecx
	jne	1b
	vmovdqu	0(%ebx), %ymm0
	vmovdqu	32(%ebx), %ymm1
	vmovdqu	64(%ebx), %ymm2
	vmovdqu	96(%ebx), %ymm3
	vmovdqu	128(%ebx), %ymm4
	vmovdqu	160(%ebx), %ymm5
	vmovdqu	192(%ebx), %ymm6
	vmovdqu	224(%ebx), %ymm7
	call	*640(%ebx)
	vmovdqu	%ymm0, 256(%ebx)
	vmovdqu	%ymm1, 288(%ebx)
	vmovdqu	%ymm2, 320(%ebx)
	vmovdqu	%ymm3, 352(%ebx)
	vmovdqu	%ymm4, 384(%ebx)
	vmovdqu	%ymm5, 416(%ebx)
	vmovdqu	%ymm6, 448(%ebx)
	vmovdqu	%ymm7, 480(%ebx)
	mov	%eax, 644(%ebx)
	mov	%edx, 648(%ebx)
	cmpl	$0, 652(%ebx)
	je	2f
	fstps	656(%ebx)
2:	vzeroupper
	lea	-12(%ebp), %esp
	pop	%edi
	pop	%esi
	pop	%ebx
	pop	%ebp
	ret
	.size	tk_call_with_registers, .-tk_call_with_registers
	.section	.note.GNU-stack,"",@progbits

// Entrada e saida dos programas no navegador: o terminal da pagina faz o papel do console.
// O read espera o terminal pelo Asyncify; o write passa os bytes intactos, na hora.
mergeInto(LibraryManager.library, {
	fd_read__deps: ['$Asyncify'],
	fd_read: function (fd, iov, iovcnt, pnum) {
		if (fd !== 0)
			return 8; // EBADF do WASI
		var pedido = 0;
		for (var k = 0; k < iovcnt; k++)
			pedido += HEAPU32[(iov + 8 * k + 4) >> 2];
		return Asyncify.handleSleep(function (acorda) {
			Module['terminal'].le(pedido, function (bytes) {
				// Enche os buffers em ordem: o do chamador (que pode ter 0 bytes), depois
				// o do FILE.
				var feito = 0;
				for (var k = 0; k < iovcnt && feito < bytes.length; k++) {
					var p = HEAPU32[(iov + 8 * k) >> 2];
					var n = Math.min(HEAPU32[(iov + 8 * k + 4) >> 2], bytes.length - feito);
					HEAPU8.set(bytes.subarray(feito, feito + n), p);
					feito += n;
				}
				HEAPU32[pnum >> 2] = feito;
				acorda(0);
			});
		});
	},
	fd_write: function (fd, iov, iovcnt, pnum) {
		var total = 0;
		for (var k = 0; k < iovcnt; k++) {
			var p = HEAPU32[(iov + 8 * k) >> 2];
			var n = HEAPU32[(iov + 8 * k + 4) >> 2];
			Module['terminal'].escreve(fd, HEAPU8.slice(p, p + n));
			total += n;
		}
		HEAPU32[pnum >> 2] = total;
		return 0;
	},
});

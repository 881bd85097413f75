# Makes the certificates of the account-service stand-in with the openssl tool:
#   ca.pem                      the test authority the client trusts (fixed at build time)
#   server.pem, server-key.pem  the stand-in's certificate for 127.0.0.1 and localhost
#   untrusted-ca.pem, untrusted-server.pem, untrusted-server-key.pem
#                               the same made by an authority nobody trusts, for refusal tests
# Arguments: -DOPENSSL=<tool> -DOUT=<folder>
file(MAKE_DIRECTORY ${OUT})

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "certificate step failed: ${ARGV}\n${errors}")
  endif()
endfunction()

file(WRITE ${OUT}/server.ext
  "basicConstraints=critical,CA:FALSE\n"
  "keyUsage=critical,digitalSignature,keyEncipherment\n"
  "extendedKeyUsage=serverAuth\n"
  "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
  "subjectKeyIdentifier=hash\n"
  "authorityKeyIdentifier=keyid\n")

function(make_authority prefix name)
  run(${OPENSSL} req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes
      -keyout ${OUT}/${prefix}ca-key.pem -out ${OUT}/${prefix}ca.pem -days 3650
      -subj "/CN=${name}"
      -addext "basicConstraints=critical,CA:TRUE"
      -addext "keyUsage=critical,keyCertSign,cRLSign")
  run(${OPENSSL} req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes
      -keyout ${OUT}/${prefix}server-key.pem -out ${OUT}/${prefix}server.csr
      -subj "/CN=127.0.0.1")
  run(${OPENSSL} x509 -req -in ${OUT}/${prefix}server.csr -CA ${OUT}/${prefix}ca.pem
      -CAkey ${OUT}/${prefix}ca-key.pem -CAcreateserial -out ${OUT}/${prefix}server.pem
      -days 3650 -extfile ${OUT}/server.ext)
  file(REMOVE ${OUT}/${prefix}server.csr ${OUT}/${prefix}ca.srl)
endfunction()

make_authority("" "Quorl test account service CA")
make_authority("untrusted-" "Untrusted test CA")

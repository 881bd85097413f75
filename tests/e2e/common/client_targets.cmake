# What an end-to-end test program of the real client needs: the paths of the client and of the
# stand-ins it starts, the build's account origin, and all of those programs built first.
set(QUORL_E2E_CLIENT_STANDINS quorl-account-service quorl-browser quorl_core_standin
    quorl_standin_control quorl_memory_standin disk_image_standin)

function(quorl_e2e_uses_client target scope)
  target_compile_definitions(${target} ${scope}
    QUORL_CLIENT_BINARY="$<TARGET_FILE:quorl-client>"
    QUORL_ACCOUNT_SERVICE="$<TARGET_FILE:quorl-account-service>"
    QUORL_BROWSER="$<TARGET_FILE:quorl-browser>"
    QUORL_ACCOUNT_ORIGIN="${QUORL_ACCOUNT_ORIGIN}")
  add_dependencies(${target} quorl-client ${QUORL_E2E_CLIENT_STANDINS})
endfunction()

# The version digest of the one supported host build: CheckVersion of every library compares the
# digest the mod loader passes with it, and Memvise.ini's Hash must equal it. The real value is
# not part of this tree; the default is a placeholder that no real game build has.
set(KR417_PLACEHOLDER_DIGEST "5ad2b7e1c04f3a9e8d61f0b2a7c3e94d")

function(kr_check_host_digest digest)
  if(NOT digest MATCHES "^[0-9A-Fa-f]+$")
    message(FATAL_ERROR "KR417_HOST_DIGEST must be exactly 32 hex digits, got '${digest}'")
  endif()
  string(LENGTH "${digest}" length)
  if(NOT length EQUAL 32)
    message(FATAL_ERROR "KR417_HOST_DIGEST must be exactly 32 hex digits, got '${digest}'")
  endif()
  string(TOLOWER "${digest}" lower)
  if(lower STREQUAL KR417_PLACEHOLDER_DIGEST)
    message(NOTICE
      "Note: KR417_HOST_DIGEST is the placeholder ${KR417_PLACEHOLDER_DIGEST}; the libraries built "
      "here refuse every real game build. Configure with -DKR417_HOST_DIGEST=<the game's 32-digit "
      "version digest> (Memvise.ini's Hash must equal it).")
  endif()
endfunction()

# cmake -DDIGEST=... -P host_digest.cmake checks one value (the tests do).
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  kr_check_host_digest("${DIGEST}")
endif()

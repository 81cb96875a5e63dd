# Settings of the build: version, maker's server, and the shared secrets.
# Each can be given on the cmake command line (-DLUMORA_...=value); the defaults
# are the values every installation of this line uses, so files and servers agree.
set(LUMORA_BUILD_NUMBER "1" CACHE STRING "Build number")
set(LUMORA_CHANNEL "RELEASE" CACHE STRING "Release channel suffix, in capitals (RELEASE, BETA, DEV)")
set(LUMORA_DEV_BUILD OFF CACHE BOOL "Development build")
set(LUMORA_APPS_URL "https://apps.korvane.example/wzapps/" CACHE STRING "Application and update server")

set(LUMORA_UA_PASSPHRASE "le9OzobuKSEU" CACHE STRING "User-Agent access-key pass phrase (12 characters)")
set(LUMORA_API_KEY "0123456789abcdef0123456789abcdef" CACHE STRING "Key of the server check (32 lower-case hex digits), supplied with the deployment")
set(LUMORA_FILE_KEY_MATERIAL "698d67cb7aea30c79f58522d93097e40738b14ed71b90e74" CACHE STRING "File encryption key material (48 hex digits)")
set(LUMORA_FILE_FALLBACK_KEY "4d284e83611d61684bcd323164ae5368b18caa7fb4a65e9cf3512d8f3c38ef43" CACHE STRING "File encryption fallback key (64 hex digits)")
set(LUMORA_FILE_FALLBACK_IV "ae41111ab084a4d84eb186031e80259e" CACHE STRING "File encryption fallback vector (32 hex digits)")
set(LUMORA_SETTINGS_CIPHER_KEY "0x7198661d4bb4e4d9" CACHE STRING "Text cipher key of the settings store (64 bits)")
set(LUMORA_DEPLOYER_CIPHER_KEY "0xa4f82fcc0a824795" CACHE STRING "Text cipher key of the deployer files (64 bits)")
set(LUMORA_CA_CERT_FILE "${CMAKE_CURRENT_SOURCE_DIR}/resources/files/tessalyca.crt" CACHE FILEPATH "Maker's certificate authority (PEM) embedded as :/files/tessalyca.crt")

string(TIMESTAMP LUMORA_DEV_BUILD_DATE "%Y%m%d")
set(LUMORA_APP_VERSION "${PROJECT_VERSION}_${LUMORA_BUILD_NUMBER}.${LUMORA_CHANNEL}")
if(LUMORA_DEV_BUILD)
  set(LUMORA_DEV_BUILD_FLAG true)
else()
  set(LUMORA_DEV_BUILD_FLAG false)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/lumora_build_config.h.in
               ${CMAKE_BINARY_DIR}/generated/lumora_build_config.h @ONLY)

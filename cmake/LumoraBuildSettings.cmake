# Settings of the build: version, maker's server, and the shared secrets.
# Each can be given on the cmake command line (-DLUMORA_...=value); the defaults
# are the values every installation of this line uses, so files and servers agree.
set(LUMORA_VERSION "3.5.0" CACHE STRING "Version: three dot-separated numbers")
set(LUMORA_BUILD_NUMBER "22" CACHE STRING "Build number")
set(LUMORA_CHANNEL "LTS" CACHE STRING "Channel suffix in capitals, written right after the build number")
set(LUMORA_DEV_BUILD OFF CACHE BOOL "Development build")
set(LUMORA_APPS_URL "https://apps.korvane.example/wzapps/" CACHE STRING "Application and update server")
set(LUMORA_CRASH_URL "https://crash.korvane.example/traitement" CACHE STRING "Crash-report endpoint (https)")

set(LUMORA_APPS_SALT "7f3c9a0e5b2d48c1a6e09f4b3d7c21e85a0b6c3f9e4d2a17b8c05e6f3a9d1c24" CACHE STRING "Salt of the application-list profile token (64 lower-case hex digits), shared with the recorders")

set(LUMORA_UA_PASSPHRASE "le9OzobuKSEU" CACHE STRING "User-Agent access-key pass phrase (12 characters)")
set(LUMORA_API_KEY "d41c7b03e9f25a68c1b07e3d9a52f640" CACHE STRING "Key of the server and destination checks (32 lower-case hex digits)")
set(LUMORA_FILE_KEY_MATERIAL "698d67cb7aea30c79f58522d93097e40738b14ed71b90e74" CACHE STRING "File encryption key material (48 hex digits)")
set(LUMORA_FILE_FALLBACK_KEY "4d284e83611d61684bcd323164ae5368b18caa7fb4a65e9cf3512d8f3c38ef43" CACHE STRING "File encryption fallback key (64 hex digits)")
set(LUMORA_FILE_FALLBACK_IV "ae41111ab084a4d84eb186031e80259e" CACHE STRING "File encryption fallback vector (32 hex digits)")
set(LUMORA_OLD_LINE_ALPHABET "wQ79g0XO2xYiqkobpcGAN5SnZUjtsRCf84a1rEWDePdMuTVKI3zJyFhlmB6HvL" CACHE STRING "Scrambled alphabet of the old camera index and tag lines (the 62 letters and digits, each once)")
string(LENGTH "${LUMORA_OLD_LINE_ALPHABET}" _old_alphabet_length)
if(NOT _old_alphabet_length EQUAL 62)
  message(FATAL_ERROR "LUMORA_OLD_LINE_ALPHABET must hold 62 characters")
endif()
set(LUMORA_SETTINGS_CIPHER_KEY "0x7198661d4bb4e4d9" CACHE STRING "Text cipher key of the settings store (64 bits)")
set(LUMORA_DEPLOYER_CIPHER_KEY "0xa4f82fcc0a824795" CACHE STRING "Text cipher key of the deployer files (64 bits)")
set(LUMORA_CA_CERT_FILE "${CMAKE_CURRENT_SOURCE_DIR}/resources/files/tessalyca.crt" CACHE FILEPATH "Maker's certificate authority (PEM) embedded as :/files/tessalyca.crt")

string(TIMESTAMP LUMORA_DEV_BUILD_DATE "%Y%m%d")
# The version text, e.g. 3.5.0_22LTS.
set(LUMORA_APP_VERSION "${LUMORA_VERSION}_${LUMORA_BUILD_NUMBER}${LUMORA_CHANNEL}")
if(LUMORA_DEV_BUILD)
  set(LUMORA_DEV_BUILD_FLAG true)
else()
  set(LUMORA_DEV_BUILD_FLAG false)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/lumora_build_config.h.in
               ${CMAKE_BINARY_DIR}/generated/lumora_build_config.h @ONLY)

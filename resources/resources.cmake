# Resources compiled into the program: the Public Sans fonts, the French
# translation of Qt's own texts and the maker's certificate authority.
find_file(LUMORA_QTBASE_FR_QM qtbase_fr.qm
  PATHS /usr/share/qt6/translations ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}
  NO_DEFAULT_PATH)
if(NOT EXISTS "${LUMORA_CA_CERT_FILE}")
  message(FATAL_ERROR "LUMORA_CA_CERT_FILE: no file at ${LUMORA_CA_CERT_FILE}")
endif()

function(lumora_add_resources target)
  set(root ${PROJECT_SOURCE_DIR}/resources)
  set(fonts)
  foreach(style Regular Medium SemiBold Bold Italic)
    list(APPEND fonts ${root}/imgs/fonts/Public_Sans/static/PublicSans-${style}.ttf)
  endforeach()
  qt_add_resources(${target} "lumora_fonts" PREFIX "/" BASE ${root} FILES ${fonts})

  set_source_files_properties(${LUMORA_CA_CERT_FILE} PROPERTIES QT_RESOURCE_ALIAS "files/tessalyca.crt")
  set(files ${LUMORA_CA_CERT_FILE})
  if(LUMORA_QTBASE_FR_QM)
    set_source_files_properties(${LUMORA_QTBASE_FR_QM} PROPERTIES QT_RESOURCE_ALIAS "files/translations/qtbase_fr.qm")
    list(APPEND files ${LUMORA_QTBASE_FR_QM})
  else()
    message(STATUS "qtbase_fr.qm not found: Qt's translations folder is used at run time")
  endif()
  qt_add_resources(${target} "lumora_files" PREFIX "/" FILES ${files})
endfunction()

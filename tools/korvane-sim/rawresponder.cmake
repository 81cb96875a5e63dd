# Raw TLS responders for the network scanner's tests (canned answers on 127.0.0.x:443).
add_library(korvane_raw_responder STATIC
  ${CMAKE_CURRENT_LIST_DIR}/rawresponder.h
  ${CMAKE_CURRENT_LIST_DIR}/rawresponder.cpp)
target_include_directories(korvane_raw_responder PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(korvane_raw_responder PUBLIC Qt6::Core Qt6::Network)

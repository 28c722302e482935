# The accuracy report's program: dravel's own reader, rounds and weighting,
# run in-process over many seeds, against probabilities of being best from
# numerical integration (Boost.Math, header-only). Needs the dravel build.
if(TARGET dravel_command)
  find_package(Boost 1.74 REQUIRED)
  add_executable(bench_accuracy ${CMAKE_CURRENT_LIST_DIR}/accuracy.cc)
  set_target_properties(bench_accuracy PROPERTIES OUTPUT_NAME accuracy)
  target_include_directories(bench_accuracy PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_accuracy PRIVATE dravel_command Boost::headers)
else()
  message(STATUS "bench: no dravel_command target; accuracy not built")
endif()

# kes_test(<name> SOURCES ... LIBS ... [APART <filter> APART_ENVIRONMENT <var=value>...]): one
# GoogleTest executable, its cases registered with ctest; the cases the gtest filter APART
# matches run with the environment APART_ENVIRONMENT.
function(kes_test name)
  cmake_parse_arguments(T "" "APART" "SOURCES;LIBS;APART_ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  # Every test reads the built data folder (test_main points the program at it).
  set_property(GLOBAL APPEND PROPERTY KES_TEST_TARGETS ${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    KES_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    KES_DATA_DIR="${KES_DATA_DIR}")
  if(T_APART)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "-${T_APART}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "${T_APART}"
                         PROPERTIES ENVIRONMENT "${T_APART_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# kes_folder_library(<name> DEPS ... QT_DEPS ...): the library of one source folder.
# Sources are the folder's *.cpp; view files (*_view.cpp, *_form_qt.cpp) and qt/ go into
# <name>_qt, the only part that links Qt.
function(kes_folder_library name)
  cmake_parse_arguments(L "" "" "DEPS;QT_DEPS" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(logic)
  set(views)
  foreach(f IN LISTS all)
    if(f MATCHES "_view\\.cpp$" OR f MATCHES "_form_qt\\.cpp$" OR f MATCHES "/qt/")
      list(APPEND views ${f})
    else()
      list(APPEND logic ${f})
    endif()
  endforeach()
  add_library(${name} STATIC ${logic})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
  if(views)
    add_library(${name}_qt STATIC ${views})
    target_link_libraries(${name}_qt PUBLIC ${name} ${L_QT_DEPS} Qt6::Core Qt6::Gui Qt6::Widgets)
  endif()
endfunction()

# kes_folder_tests(<name> LIBS ... [APART ...]): one test executable of the folder's *_test.cpp.
function(kes_folder_tests name)
  cmake_parse_arguments(T "" "APART" "LIBS;APART_ENVIRONMENT" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    set(libs)
    foreach(l IN LISTS T_LIBS)
      if(TARGET ${l})
        list(APPEND libs ${l})
      endif()
    endforeach()
    set(apart)
    if(T_APART)
      set(apart APART ${T_APART} APART_ENVIRONMENT ${T_APART_ENVIRONMENT})
    endif()
    kes_test(${name} SOURCES ${srcs} LIBS ${libs} ${apart})
  endif()
endfunction()

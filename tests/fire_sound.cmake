emberlyn_add_test(tst_fire_sound
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fire_sound.cpp
  LIBS fire_sound fire_sound_analysis)

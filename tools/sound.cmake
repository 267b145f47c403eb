# The built-in fire sound is synthesized at build time by a host tool and compiled in as a
# constant byte array.

add_library(fire_sound_analysis STATIC ${CMAKE_CURRENT_LIST_DIR}/FireSoundAnalysis.cpp)
target_include_directories(fire_sound_analysis PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_executable(gen_fire_sound ${CMAKE_CURRENT_LIST_DIR}/gen_fire_sound.cpp)
target_link_libraries(gen_fire_sound PRIVATE fire_sound_analysis crackle_synth)

set(EMBERLYN_FIRE_SOUND_SOURCE ${CMAKE_BINARY_DIR}/generated/FireSound.cpp)
add_custom_command(
  OUTPUT ${EMBERLYN_FIRE_SOUND_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND gen_fire_sound ${EMBERLYN_FIRE_SOUND_SOURCE}
  DEPENDS gen_fire_sound
  COMMENT "Synthesizing the fire sound"
  VERBATIM)

add_library(fire_sound STATIC ${EMBERLYN_FIRE_SOUND_SOURCE})
target_include_directories(fire_sound PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../assets)

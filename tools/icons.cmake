# The application icon in every hicolor size, drawn at build time from the flame. The desktop
# entry names it; the install rules take the files from the EMBERLYN_ICON_FILES property.
set(icon_name org.example.Emberlyn)
set(icon_sizes 48 128 256)
set(icon_dir ${EMBERLYN_GENERATED_DIR}/hicolor)
set(icon_files ${icon_dir}/scalable/apps/${icon_name}.svg)
foreach(size ${icon_sizes})
  list(APPEND icon_files ${icon_dir}/${size}x${size}/apps/${icon_name}.png)
endforeach()

add_executable(gen_icons ${CMAKE_CURRENT_LIST_DIR}/gen_icons.cpp)
target_link_libraries(gen_icons PRIVATE flame Qt6::Gui)
add_custom_command(
  OUTPUT ${icon_files}
  COMMAND gen_icons ${icon_dir} ${icon_name} ${icon_sizes}
  DEPENDS gen_icons
  COMMENT "Drawing the application icons"
  VERBATIM)
add_custom_target(app_icons ALL DEPENDS ${icon_files})
set_property(GLOBAL PROPERTY EMBERLYN_ICON_FILES ${icon_files})

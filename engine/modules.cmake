# The engine's modules, one source file each (engine/<module>.cpp); read by
# the native build (engine/CMakeLists.txt) and the web build
# (web/CMakeLists.txt).
#
# RUX_CORE_MODULES    what every program needs and the other modules build
#                     on: files, window and events, the screen, sprites and
#                     the mixer, and what differs in a web browser
#                     (RUX_BROWSER_MODULE, empty in a native build)
# RUX_OBJECT_MODULES  also delivered as separate object modules; each needs
#                     nothing but the core
# RUX_EDITOR_MODULES  what levelsmith uses: all but the sound modules (the
#                     editor makes no sound) and the browser module; the web
#                     build compiles these alone, with the browser module
set(RUX_BROWSER_MODULE rux_web)
set(RUX_CORE_MODULES rux_io rux_win rux_gfx rux_spr rux_mix ${RUX_BROWSER_MODULE})
set(RUX_OBJECT_MODULES rux_kbd rux_mou rux_smp rux_raw rux_joy)
set(RUX_SOUND_MODULES rux_mix rux_smp rux_raw)

set(RUX_EDITOR_MODULES ${RUX_CORE_MODULES} ${RUX_OBJECT_MODULES})
list(REMOVE_ITEM RUX_EDITOR_MODULES ${RUX_SOUND_MODULES} ${RUX_BROWSER_MODULE})

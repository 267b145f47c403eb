<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>AboutBox</name>
    <message>
        <source>Emberlyn is provided as it is, without warranty of any kind. Its fire is a simulation: it gives no heat and needs no chimney.</source>
        <translation>Emberlyn se ofrece tal cual, sin garantía de ningún tipo. Su fuego es una simulación: no da calor ni necesita chimenea.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>FormSettings</name>
    <message>
        <source>  Flame Width</source>
        <translation>  Anchura de la llama</translation>
    </message>
    <message>
        <source>  Flame Decay</source>
        <translation>  Decaimiento de la llama</translation>
    </message>
    <message>
        <source>  Burning Rate</source>
        <translation>  Velocidad de combustión</translation>
    </message>
    <message>
        <source>Sound Volume</source>
        <translation>Volumen del sonido</translation>
    </message>
    <message>
        <source>&amp;Files</source>
        <translation>&amp;Archivo</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ver</translation>
    </message>
    <message>
        <source>&amp;Sleep Timer</source>
        <translation>&amp;Temporizador de apagado</translation>
    </message>
    <message>
        <source>F&amp;lame</source>
        <translation>&amp;Llama</translation>
    </message>
    <message>
        <source>&amp;Sound</source>
        <translation>&amp;Sonido</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>Ay&amp;uda</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>&amp;Full Screen Esc</source>
        <translation>&amp;Pantalla completa Esc</translation>
    </message>
    <message>
        <source>&amp;Width...</source>
        <translation>&amp;Anchura...</translation>
    </message>
    <message>
        <source>&amp;Decay...</source>
        <translation>&amp;Decaimiento...</translation>
    </message>
    <message>
        <source>&amp;Rate...</source>
        <translation>&amp;Velocidad...</translation>
    </message>
    <message>
        <source>&amp;Sparks</source>
        <translation>&amp;Chispas</translation>
    </message>
    <message>
        <source>&amp;Mute</source>
        <translation>&amp;Silenciar</translation>
    </message>
    <message>
        <source>&amp;Volume...</source>
        <translation>&amp;Volumen...</translation>
    </message>
    <message>
        <source>&amp;Web Site...</source>
        <translation>Sitio &amp;web...</translation>
    </message>
    <message>
        <source>&amp;Contact Us...</source>
        <translation>&amp;Contacto...</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>&amp;Acerca de...</translation>
    </message>
    <message>
        <source>&amp;Add 15 Minutes</source>
        <translation>&amp;Añadir 15 minutos</translation>
    </message>
    <message>
        <source>&amp;Suspend</source>
        <translation>S&amp;uspender</translation>
    </message>
    <message>
        <source>&amp;Off</source>
        <translation>&amp;Desactivado</translation>
    </message>
    <message>
        <source>&amp;15 Minutes</source>
        <translation>&amp;15 minutos</translation>
    </message>
    <message>
        <source>&amp;30 Minutes</source>
        <translation>&amp;30 minutos</translation>
    </message>
    <message>
        <source>1 &amp;Hour</source>
        <translation>1 &amp;hora</translation>
    </message>
    <message>
        <source>&amp;2 Hours</source>
        <translation>&amp;2 horas</translation>
    </message>
    <message>
        <source>R&amp;ed</source>
        <translation>&amp;Rojo</translation>
    </message>
    <message>
        <source>&amp;Orange</source>
        <translation>&amp;Naranja</translation>
    </message>
    <message>
        <source>&amp;Yellow</source>
        <translation>Amar&amp;illo</translation>
    </message>
</context>
<context>
    <name>TAboutBox</name>
    <message>
        <source>© %1 the Emberlyn developers · MIT licence</source>
        <translation>© %1 los desarrolladores de Emberlyn · licencia MIT</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Acerca de %1</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Versión %1</translation>
    </message>
</context>
<context>
    <name>TDisplayHold</name>
    <message>
        <source>Showing a fire full screen</source>
        <translation>Mostrando un fuego a pantalla completa</translation>
    </message>
</context>
<context>
    <name>TFireView</name>
    <message>
        <source>none</source>
        <translation>ninguno</translation>
    </message>
    <message>
        <source>no OpenGL; the fire is drawn by the CPU</source>
        <translation>sin OpenGL; el fuego lo dibuja el procesador</translation>
    </message>
    <message>
        <source>not available</source>
        <translation>no disponible</translation>
    </message>
    <message>
        <source>Vendor: %1</source>
        <translation>Fabricante: %1</translation>
    </message>
    <message>
        <source>Video: %1</source>
        <translation>Vídeo: %1</translation>
    </message>
    <message>
        <source>OpenGL: %1</source>
        <translation>OpenGL: %1</translation>
    </message>
</context>
<context>
    <name>TFormSettings</name>
    <message>
        <source>Fire</source>
        <translation>Fuego</translation>
    </message>
</context>
<context>
    <name>TMediaControls</name>
    <message>
        <source>Fire</source>
        <translation>Fuego</translation>
    </message>
</context>
<context>
    <name>TWindowSleepTimer</name>
    <message numerus="yes">
        <source>%n minutes left</source>
        <translation>
            <numerusform>Queda %n minuto</numerusform>
            <numerusform>Quedan %n minutos</numerusform>
        </translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AboutBox</name>
    <message>
        <source>Emberlyn is provided as it is, without warranty of any kind. Its fire is a simulation: it gives no heat and needs no chimney.</source>
        <translation>Emberlyn wird so bereitgestellt, wie es ist, ohne jegliche Gewährleistung. Sein Feuer ist eine Simulation: Es spendet keine Wärme und braucht keinen Schornstein.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>FormSettings</name>
    <message>
        <source>  Flame Width</source>
        <translation>  Flammenbreite</translation>
    </message>
    <message>
        <source>  Flame Decay</source>
        <translation>  Flammenabklingen</translation>
    </message>
    <message>
        <source>  Burning Rate</source>
        <translation>  Brennrate</translation>
    </message>
    <message>
        <source>Sound Volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>&amp;Files</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Sleep Timer</source>
        <translation>&amp;Ausschalttimer</translation>
    </message>
    <message>
        <source>F&amp;lame</source>
        <translation>&amp;Flamme</translation>
    </message>
    <message>
        <source>&amp;Sound</source>
        <translation>&amp;Ton</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Full Screen Esc</source>
        <translation>&amp;Vollbild Esc</translation>
    </message>
    <message>
        <source>&amp;Width...</source>
        <translation>&amp;Breite...</translation>
    </message>
    <message>
        <source>&amp;Decay...</source>
        <translation>&amp;Abklingen...</translation>
    </message>
    <message>
        <source>&amp;Rate...</source>
        <translation>Brennra&amp;te...</translation>
    </message>
    <message>
        <source>&amp;Sparks</source>
        <translation>&amp;Funken</translation>
    </message>
    <message>
        <source>&amp;Mute</source>
        <translation>&amp;Stumm</translation>
    </message>
    <message>
        <source>&amp;Volume...</source>
        <translation>&amp;Lautstärke...</translation>
    </message>
    <message>
        <source>&amp;Web Site...</source>
        <translation>&amp;Webseite...</translation>
    </message>
    <message>
        <source>&amp;Contact Us...</source>
        <translation>&amp;Kontakt...</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message>
        <source>&amp;Add 15 Minutes</source>
        <translation>15 Minuten &amp;hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Suspend</source>
        <translation>Be&amp;reitschaft</translation>
    </message>
    <message>
        <source>&amp;Off</source>
        <translation>&amp;Aus</translation>
    </message>
    <message>
        <source>&amp;15 Minutes</source>
        <translation>&amp;15 Minuten</translation>
    </message>
    <message>
        <source>&amp;30 Minutes</source>
        <translation>&amp;30 Minuten</translation>
    </message>
    <message>
        <source>1 &amp;Hour</source>
        <translation>1 &amp;Stunde</translation>
    </message>
    <message>
        <source>&amp;2 Hours</source>
        <translation>&amp;2 Stunden</translation>
    </message>
    <message>
        <source>R&amp;ed</source>
        <translation>&amp;Rot</translation>
    </message>
    <message>
        <source>&amp;Orange</source>
        <translation>&amp;Orange</translation>
    </message>
    <message>
        <source>&amp;Yellow</source>
        <translation>&amp;Gelb</translation>
    </message>
</context>
<context>
    <name>TAboutBox</name>
    <message>
        <source>© %1 the Emberlyn developers · MIT licence</source>
        <translation>© %1 die Emberlyn-Entwickler · MIT-Lizenz</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
</context>
<context>
    <name>TDisplayHold</name>
    <message>
        <source>Showing a fire full screen</source>
        <translation>Zeigt ein Feuer im Vollbild</translation>
    </message>
</context>
<context>
    <name>TFireView</name>
    <message>
        <source>none</source>
        <translation>keiner</translation>
    </message>
    <message>
        <source>no OpenGL; the fire is drawn by the CPU</source>
        <translation>kein OpenGL; das Feuer zeichnet der Prozessor</translation>
    </message>
    <message>
        <source>not available</source>
        <translation>nicht verfügbar</translation>
    </message>
    <message>
        <source>Vendor: %1</source>
        <translation>Hersteller: %1</translation>
    </message>
    <message>
        <source>Video: %1</source>
        <translation>Grafik: %1</translation>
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
        <translation>Feuer</translation>
    </message>
</context>
<context>
    <name>TMediaControls</name>
    <message>
        <source>Fire</source>
        <translation>Feuer</translation>
    </message>
</context>
<context>
    <name>TWindowSleepTimer</name>
    <message numerus="yes">
        <source>%n minutes left</source>
        <translation>
            <numerusform>noch %n Minute</numerusform>
            <numerusform>noch %n Minuten</numerusform>
        </translation>
    </message>
</context>
</TS>

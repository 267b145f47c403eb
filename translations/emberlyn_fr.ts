<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>AboutBox</name>
    <message>
        <source>Emberlyn is provided as it is, without warranty of any kind. Its fire is a simulation: it gives no heat and needs no chimney.</source>
        <translation>Emberlyn est fourni tel quel, sans garantie d’aucune sorte. Son feu est une simulation&#xa0;: il ne chauffe pas et n’a besoin d’aucune cheminée.</translation>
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
        <translation>  Largeur des flammes</translation>
    </message>
    <message>
        <source>  Flame Decay</source>
        <translation>  Déclin des flammes</translation>
    </message>
    <message>
        <source>  Burning Rate</source>
        <translation>  Vitesse de combustion</translation>
    </message>
    <message>
        <source>Sound Volume</source>
        <translation>Volume sonore</translation>
    </message>
    <message>
        <source>&amp;Files</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Affichage</translation>
    </message>
    <message>
        <source>&amp;Sleep Timer</source>
        <translation>&amp;Minuterie d’arrêt</translation>
    </message>
    <message>
        <source>F&amp;lame</source>
        <translation>F&amp;lamme</translation>
    </message>
    <message>
        <source>&amp;Sound</source>
        <translation>&amp;Son</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>Aid&amp;e</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;Full Screen Esc</source>
        <translation>&amp;Plein écran Échap</translation>
    </message>
    <message>
        <source>&amp;Width...</source>
        <translation>&amp;Largeur...</translation>
    </message>
    <message>
        <source>&amp;Decay...</source>
        <translation>&amp;Déclin...</translation>
    </message>
    <message>
        <source>&amp;Rate...</source>
        <translation>&amp;Vitesse...</translation>
    </message>
    <message>
        <source>&amp;Sparks</source>
        <translation>É&amp;tincelles</translation>
    </message>
    <message>
        <source>&amp;Mute</source>
        <translation>&amp;Couper le son</translation>
    </message>
    <message>
        <source>&amp;Volume...</source>
        <translation>&amp;Volume...</translation>
    </message>
    <message>
        <source>&amp;Web Site...</source>
        <translation>Site &amp;Web...</translation>
    </message>
    <message>
        <source>&amp;Contact Us...</source>
        <translation>&amp;Nous contacter...</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>À &amp;propos...</translation>
    </message>
    <message>
        <source>&amp;Add 15 Minutes</source>
        <translation>&amp;Ajouter 15 minutes</translation>
    </message>
    <message>
        <source>&amp;Suspend</source>
        <translation>&amp;Mettre en veille</translation>
    </message>
    <message>
        <source>&amp;Off</source>
        <translation>&amp;Désactivée</translation>
    </message>
    <message>
        <source>&amp;15 Minutes</source>
        <translation>&amp;15 minutes</translation>
    </message>
    <message>
        <source>&amp;30 Minutes</source>
        <translation>&amp;30 minutes</translation>
    </message>
    <message>
        <source>1 &amp;Hour</source>
        <translation>1 &amp;heure</translation>
    </message>
    <message>
        <source>&amp;2 Hours</source>
        <translation>&amp;2 heures</translation>
    </message>
    <message>
        <source>R&amp;ed</source>
        <translation>&amp;Rouge</translation>
    </message>
    <message>
        <source>&amp;Orange</source>
        <translation>&amp;Orange</translation>
    </message>
    <message>
        <source>&amp;Yellow</source>
        <translation>&amp;Jaune</translation>
    </message>
</context>
<context>
    <name>TAboutBox</name>
    <message>
        <source>© %1 the Emberlyn developers · MIT licence</source>
        <translation>© %1 les développeurs d’Emberlyn · licence MIT</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>À propos de %1</translation>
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
        <translation>Affiche un feu en plein écran</translation>
    </message>
</context>
<context>
    <name>TFireView</name>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
    <message>
        <source>no OpenGL; the fire is drawn by the CPU</source>
        <translation>pas d’OpenGL&#x202f;; le feu est dessiné par le processeur</translation>
    </message>
    <message>
        <source>not available</source>
        <translation>non disponible</translation>
    </message>
    <message>
        <source>Vendor: %1</source>
        <translation>Fabricant&#xa0;: %1</translation>
    </message>
    <message>
        <source>Video: %1</source>
        <translation>Carte graphique&#xa0;: %1</translation>
    </message>
    <message>
        <source>OpenGL: %1</source>
        <translation>OpenGL&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>TFormSettings</name>
    <message>
        <source>Fire</source>
        <translation>Feu</translation>
    </message>
</context>
<context>
    <name>TMediaControls</name>
    <message>
        <source>Fire</source>
        <translation>Feu</translation>
    </message>
</context>
<context>
    <name>TWindowSleepTimer</name>
    <message numerus="yes">
        <source>%n minutes left</source>
        <translation>
            <numerusform>%n minute restante</numerusform>
            <numerusform>%n minutes restantes</numerusform>
        </translation>
    </message>
</context>
</TS>

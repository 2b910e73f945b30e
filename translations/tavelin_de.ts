<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About Tavelin</source>
        <translation>Über Tavelin</translation>
    </message>
    <message>
        <source>Tavelin 4.2 Beta: browse, sort and search image collections by how they look</source>
        <translation>Tavelin 4.2 Beta: Bildersammlungen nach ihrem Aussehen durchsehen, ordnen und durchsuchen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>InternetSetDialog</name>
    <message>
        <source>Search Options</source>
        <translation>Suchoptionen</translation>
    </message>
    <message>
        <source>Number of Images for Internet Search: </source>
        <translation>Anzahl der Bilder für die Internetsuche: </translation>
    </message>
    <message>
        <source>Number of Images for Internet Similarity Search: </source>
        <translation>Anzahl der Bilder für die Ähnlichkeitssuche im Internet: </translation>
    </message>
    <message>
        <source>Number of Results for Similarity Search: </source>
        <translation>Anzahl der Ergebnisse der Ähnlichkeitssuche: </translation>
    </message>
</context>
<context>
    <name>PreviewCanvas</name>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>The image clicked or hovered on the canvas, or the file clicked in the explorer</source>
        <translation>Das auf der Fläche angeklickte oder überfahrene Bild oder die im Explorer angeklickte Datei</translation>
    </message>
</context>
<context>
    <name>SyncHTTP</name>
    <message>
        <source>Not a web address: %1</source>
        <translation>Keine Webadresse: %1</translation>
    </message>
    <message>
        <source>The answer of %1 is larger than %2 bytes.</source>
        <translation>Die Antwort von %1 ist größer als %2 Byte.</translation>
    </message>
    <message>
        <source>%1 redirects more than %2 times.</source>
        <translation>%1 leitet mehr als %2-mal weiter.</translation>
    </message>
    <message>
        <source>%1 redirects to an address whose protocol is not http or https.</source>
        <translation>%1 leitet auf eine Adresse weiter, deren Protokoll weder http noch https ist.</translation>
    </message>
    <message>
        <source>%1 redirects from https to plain http.</source>
        <translation>%1 leitet von https auf unverschlüsseltes http weiter.</translation>
    </message>
    <message>
        <source>%1 (no answer from %2 within %3 seconds)</source>
        <translation>%1 (keine Antwort von %2 innerhalb von %3 Sekunden)</translation>
    </message>
    <message>
        <source>%1 redirected %2 times without reaching a page (HTTP status %3).</source>
        <translation>%1 wurde %2-mal weitergeleitet, ohne eine Seite zu erreichen (HTTP-Status %3).</translation>
    </message>
    <message>
        <source>%1 answered with HTTP status %2.</source>
        <translation>%1 antwortete mit HTTP-Status %2.</translation>
    </message>
    <message>
        <source>The answer of %1 could not be stored.</source>
        <translation>Die Antwort von %1 konnte nicht gespeichert werden.</translation>
    </message>
</context>
<context>
    <name>TLColorLabel</name>
    <message>
        <source>Colour %1 (%2)</source>
        <translation>Farbe %1 (%2)</translation>
    </message>
    <message>
        <source>black</source>
        <translation>schwarz</translation>
    </message>
    <message>
        <source>white</source>
        <translation>weiß</translation>
    </message>
    <message>
        <source>grey</source>
        <translation>grau</translation>
    </message>
    <message>
        <source>red</source>
        <translation>rot</translation>
    </message>
    <message>
        <source>orange</source>
        <translation>orange</translation>
    </message>
    <message>
        <source>yellow</source>
        <translation>gelb</translation>
    </message>
    <message>
        <source>yellow green</source>
        <translation>gelbgrün</translation>
    </message>
    <message>
        <source>green</source>
        <translation>grün</translation>
    </message>
    <message>
        <source>cyan</source>
        <translation>cyan</translation>
    </message>
    <message>
        <source>azure</source>
        <translation>azurblau</translation>
    </message>
    <message>
        <source>blue</source>
        <translation>blau</translation>
    </message>
    <message>
        <source>violet</source>
        <translation>violett</translation>
    </message>
    <message>
        <source>magenta</source>
        <translation>magenta</translation>
    </message>
    <message>
        <source>rose</source>
        <translation>rosa</translation>
    </message>
</context>
<context>
    <name>TLFileProgress</name>
    <message>
        <source>Moving %1 of %2 images...</source>
        <translation>Verschiebe %L1 von %L2 Bildern …</translation>
    </message>
    <message>
        <source>Copying %1 of %2 images...</source>
        <translation>Kopiere %L1 von %L2 Bildern …</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Wird angehalten …</translation>
    </message>
    <message>
        <source></source>
        <translation></translation>
    </message>
    <message>
        <source>Copying %1 images</source>
        <translation>%L1 Bilder werden kopiert</translation>
    </message>
    <message>
        <source>Moving %1 images</source>
        <translation>%L1 Bilder werden verschoben</translation>
    </message>
    <message>
        <source>Deleting %1 of %2 images...</source>
        <translation>Lösche %L1 von %L2 Bildern …</translation>
    </message>
    <message>
        <source>Deleting %1 images</source>
        <translation>%L1 Bilder werden gelöscht</translation>
    </message>
</context>
<context>
    <name>TLFilterColor</name>
    <message>
        <source>Select up to 4 colors</source>
        <translation>Bis zu 4 Farben auswählen</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Colour picker</source>
        <translation>Farbauswahl</translation>
    </message>
    <message>
        <source>Click a colour to add it to the search</source>
        <translation>Klicken Sie auf eine Farbe, um sie der Suche hinzuzufügen</translation>
    </message>
    <message>
        <source>Click to remove this color</source>
        <translation>Klicken, um diese Farbe zu entfernen</translation>
    </message>
    <message>
        <source>Please remove a color</source>
        <translation>Bitte entfernen Sie eine Farbe</translation>
    </message>
</context>
<context>
    <name>TLFilterImages</name>
    <message>
        <source>Samples</source>
        <translation>Beispiele</translation>
    </message>
    <message>
        <source>Images dragged here from the canvas are the examples of the search</source>
        <translation>Von der Fläche hierher gezogene Bilder sind die Beispiele der Suche</translation>
    </message>
</context>
<context>
    <name>TLFilterSketch</name>
    <message>
        <source>Sketch</source>
        <translation>Skizze</translation>
    </message>
    <message>
        <source>Sketch drawing area</source>
        <translation>Zeichenfläche der Skizze</translation>
    </message>
    <message>
        <source>Click left button to select a color</source>
        <translation>Mit der linken Maustaste eine Farbe auswählen</translation>
    </message>
    <message>
        <source>Sketch colour picker</source>
        <translation>Farbauswahl der Skizze</translation>
    </message>
    <message>
        <source>Pen width %1</source>
        <translation>Stiftbreite %1</translation>
    </message>
    <message>
        <source>Draw with the mouse what the images should look like</source>
        <translation>Mit der Maus zeichnen, wie die Bilder aussehen sollen</translation>
    </message>
</context>
<context>
    <name>TLInfoWidget</name>
    <message>
        <source>File name:</source>
        <translation>Dateiname:</translation>
    </message>
    <message>
        <source>File size:</source>
        <translation>Dateigröße:</translation>
    </message>
    <message>
        <source>Image size:</source>
        <translation>Bildgröße:</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>Show on Map</source>
        <translation>Auf Karte zeigen</translation>
    </message>
    <message>
        <source>Date taken:</source>
        <translation>Aufnahmedatum:</translation>
    </message>
    <message>
        <source>Camera:</source>
        <translation>Kamera:</translation>
    </message>
    <message>
        <source>Lens:</source>
        <translation>Objektiv:</translation>
    </message>
    <message>
        <source>Exposure:</source>
        <translation>Belichtung:</translation>
    </message>
    <message>
        <source>F-number:</source>
        <translation>Blende:</translation>
    </message>
    <message>
        <source>ISO:</source>
        <translation>ISO:</translation>
    </message>
    <message>
        <source>Focal length:</source>
        <translation>Brennweite:</translation>
    </message>
    <message>
        <source>Position:</source>
        <translation>Position:</translation>
    </message>
    <message>
        <source>Show the position on a map</source>
        <translation>Die Position auf einer Karte zeigen</translation>
    </message>
    <message>
        <source>File name, size and the photograph&apos;s own record of the previewed image</source>
        <translation>Dateiname, Größe und die Aufnahmedaten des Bildes in der Vorschau</translation>
    </message>
    <message>
        <source>%1 x %2 pixels</source>
        <translation>%1 × %2 Pixel</translation>
    </message>
    <message>
        <source>Rating:</source>
        <translation>Bewertung:</translation>
    </message>
    <message>
        <source>rejected</source>
        <translation>abgelehnt</translation>
    </message>
</context>
<context>
    <name>TLMsgWidget</name>
    <message>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
    <message>
        <source>A message of the canvas with the buttons that answer it</source>
        <translation>Eine Meldung der Fläche mit den Knöpfen, die sie beantworten</translation>
    </message>
</context>
<context>
    <name>TLSearchWidget</name>
    <message>
        <source>Image Search</source>
        <translation>Bildsuche</translation>
    </message>
    <message>
        <source>Source, keyword, file filters and visual filter of an image search</source>
        <translation>Quelle, Suchbegriff, Dateifilter und visueller Filter einer Bildsuche</translation>
    </message>
    <message>
        <source>Source:</source>
        <translation>Quelle:</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>Hard disk</source>
        <translation>Festplatte</translation>
    </message>
    <message>
        <source>Filename:</source>
        <translation>Dateiname:</translation>
    </message>
    <message>
        <source>Clear keyword</source>
        <translation>Suchbegriff leeren</translation>
    </message>
    <message>
        <source>File Filters:</source>
        <translation>Dateifilter:</translation>
    </message>
    <message>
        <source>Clear file filters</source>
        <translation>Dateifilter zurücksetzen</translation>
    </message>
    <message>
        <source>File type</source>
        <translation>Dateityp</translation>
    </message>
    <message>
        <source>any filetype</source>
        <translation>jeder Dateityp</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>any size</source>
        <translation>jede Größe</translation>
    </message>
    <message>
        <source>small</source>
        <translation>klein</translation>
    </message>
    <message>
        <source>medium</source>
        <translation>mittel</translation>
    </message>
    <message>
        <source>large</source>
        <translation>groß</translation>
    </message>
    <message>
        <source>Colors</source>
        <translation>Farben</translation>
    </message>
    <message>
        <source>any colors</source>
        <translation>alle Farben</translation>
    </message>
    <message>
        <source>color</source>
        <translation>farbig</translation>
    </message>
    <message>
        <source>black and white</source>
        <translation>schwarzweiß</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation>Ausrichtung</translation>
    </message>
    <message>
        <source>any orientation</source>
        <translation>jede Ausrichtung</translation>
    </message>
    <message>
        <source>portrait</source>
        <translation>Hochformat</translation>
    </message>
    <message>
        <source>landscape</source>
        <translation>Querformat</translation>
    </message>
    <message>
        <source>Visual Filters:</source>
        <translation>Visuelle Filter:</translation>
    </message>
    <message>
        <source>Clear visual filter</source>
        <translation>Visuellen Filter leeren</translation>
    </message>
    <message>
        <source>Visual Filters</source>
        <translation>Visuelle Filter</translation>
    </message>
    <message>
        <source>Samples</source>
        <translation>Beispiele</translation>
    </message>
    <message>
        <source>Sketch</source>
        <translation>Skizze</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Visual filter pages</source>
        <translation>Seiten der visuellen Filter</translation>
    </message>
    <message>
        <source>Search Images</source>
        <translation>Bilder suchen</translation>
    </message>
    <message>
        <source>Keyword:</source>
        <translation>Suchbegriff:</translation>
    </message>
    <message>
        <source>Keyword, Title, Tags:</source>
        <translation>Suchbegriff, Titel, Schlagwörter:</translation>
    </message>
    <message>
        <source>any rating</source>
        <translation>jede Bewertung</translation>
    </message>
    <message>
        <source>%1 or more</source>
        <translation>%1 oder mehr</translation>
    </message>
    <message>
        <source>unrated</source>
        <translation>unbewertet</translation>
    </message>
    <message>
        <source>rejected</source>
        <translation>abgelehnt</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>Bewertung</translation>
    </message>
</context>
<context>
    <name>TLStatusWidget</name>
    <message>
        <source>Folders:</source>
        <translation>Ordner:</translation>
    </message>
    <message>
        <source>Images:</source>
        <translation>Bilder:</translation>
    </message>
    <message>
        <source>Selected images: </source>
        <translation>Ausgewählte Bilder: </translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Numbers of folders, images and selected images on the canvas</source>
        <translation>Anzahl der Ordner, Bilder und ausgewählten Bilder auf der Fläche</translation>
    </message>
    <message>
        <source>Folder message</source>
        <translation>Ordnermeldung</translation>
    </message>
</context>
<context>
    <name>TLTreeView</name>
    <message>
        <source>Explorer</source>
        <translation>Explorer</translation>
    </message>
    <message>
        <source>Folder tree: the selected folders are shown on the canvas; clicking a file shows it in the preview</source>
        <translation>Ordnerbaum: Die ausgewählten Ordner werden auf der Fläche gezeigt; ein Klick auf eine Datei zeigt sie in der Vorschau</translation>
    </message>
</context>
<context>
    <name>TLValueLabel</name>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
</context>
<context>
    <name>boundedXmlReader</name>
    <message>
        <source>The document nests more than %1 elements deep.</source>
        <translation>Das Dokument verschachtelt Elemente tiefer als %1 Ebenen.</translation>
    </message>
</context>
<context>
    <name>canvasModel</name>
    <message>
        <source>the picture cannot be renamed now</source>
        <translation>das Bild kann jetzt nicht umbenannt werden</translation>
    </message>
    <message>
        <source>the picture cannot be turned now</source>
        <translation>das Bild kann jetzt nicht gedreht werden</translation>
    </message>
    <message>
        <source>only a JPEG is turned without rewriting it</source>
        <translation>nur ein JPEG wird gedreht, ohne es neu zu schreiben</translation>
    </message>
    <message>
        <source>the picture cannot be rated now</source>
        <translation>das Bild kann jetzt nicht bewertet werden</translation>
    </message>
    <message>
        <source>Not every loaded folder can be watched (the system&apos;s limit of watches is reached; folders not watched: %1). Their changes show after View &gt; Reload (F5) or when the window is activated again.</source>
        <translation>Nicht jeder geladene Ordner kann überwacht werden (die Grenze des Systems für Überwachungen ist erreicht; nicht überwachte Ordner: %1). Ihre Änderungen erscheinen nach Ansicht &gt; Neu laden (F5) oder wenn das Fenster wieder aktiviert wird.</translation>
    </message>
    <message>
        <source>The folder %1 is no longer there: its images are no longer shown.</source>
        <translation>Der Ordner %1 ist nicht mehr vorhanden: Seine Bilder werden nicht mehr angezeigt.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be read any more: its images are shown as they were loaded.</source>
        <translation>Der Ordner %1 kann nicht mehr gelesen werden: Seine Bilder werden so angezeigt, wie sie geladen wurden.</translation>
    </message>
</context>
<context>
    <name>canvasPictureAccessible</name>
    <message>
        <source>Picture %1 of %2%3</source>
        <translation>Bild %L1 von %L2%3</translation>
    </message>
    <message>
        <source>, selected</source>
        <translation>, ausgewählt</translation>
    </message>
</context>
<context>
    <name>desktopTrash</name>
    <message>
        <source>the trash folder %1 cannot be made: %2</source>
        <translation>der Papierkorbordner %1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>the trash folder %1 is not a folder of this user&apos;s own</source>
        <translation>der Papierkorbordner %1 gehört nicht diesem Benutzer</translation>
    </message>
    <message>
        <source>its drive (%1) has no trash that can be used: %2</source>
        <translation>sein Laufwerk (%1) hat keinen nutzbaren Papierkorb: %2</translation>
    </message>
    <message>
        <source>the data folder %1 cannot be made</source>
        <translation>der Datenordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>it is not a file</source>
        <translation>es ist keine Datei</translation>
    </message>
    <message>
        <source>its folder cannot be resolved: %1</source>
        <translation>sein Ordner kann nicht aufgelöst werden: %1</translation>
    </message>
    <message>
        <source>it is no longer there</source>
        <translation>es ist nicht mehr vorhanden</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>es ist ein Ordner</translation>
    </message>
    <message>
        <source>every name for it in the trash %1 is taken</source>
        <translation>jeder Name dafür im Papierkorb %1 ist vergeben</translation>
    </message>
    <message>
        <source>its info entry %1 cannot be written: %2</source>
        <translation>sein Info-Eintrag %1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>it cannot be moved into %1: %2</source>
        <translation>es kann nicht nach %1 verschoben werden: %2</translation>
    </message>
    <message>
        <source>its names in the trash %1 kept being taken by another program</source>
        <translation>seine Namen im Papierkorb %1 wurden immer wieder von einem anderen Programm belegt</translation>
    </message>
</context>
<context>
    <name>fileOperations</name>
    <message>
        <source>not a file</source>
        <translation>keine Datei</translation>
    </message>
    <message>
        <source>the copy is gone (its folder was removed or renamed meanwhile)</source>
        <translation>die Kopie ist fort (ihr Ordner wurde inzwischen entfernt oder umbenannt)</translation>
    </message>
    <message>
        <source>another file took the link&apos;s name meanwhile</source>
        <translation>eine andere Datei hat inzwischen den Namen der Verknüpfung belegt</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 Datei</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%L1 Dateien</translation>
    </message>
    <message>
        <source>cannot move to another drive; copy instead</source>
        <translation>Verschieben auf ein anderes Laufwerk ist nicht möglich; bitte stattdessen kopieren</translation>
    </message>
    <message>
        <source>the destination is read-only or may not be written</source>
        <translation>das Ziel ist schreibgeschützt oder darf nicht beschrieben werden</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>der Datenträger ist voll</translation>
    </message>
    <message>
        <source>the name is taken in the destination</source>
        <translation>der Name ist im Ziel schon vergeben</translation>
    </message>
    <message>
        <source>the file is no longer there</source>
        <translation>die Datei ist nicht mehr vorhanden</translation>
    </message>
    <message>
        <source>the file is a link to a file that is not there</source>
        <translation>die Datei verweist auf eine Datei, die es nicht gibt</translation>
    </message>
    <message>
        <source>Copy failed</source>
        <translation>Kopieren fehlgeschlagen</translation>
    </message>
    <message>
        <source>Copying failed for </source>
        <translation>Kopieren fehlgeschlagen für </translation>
    </message>
    <message>
        <source> files...</source>
        <translation> Dateien …</translation>
    </message>
    <message>
        <source>Moving failed</source>
        <translation>Verschieben fehlgeschlagen</translation>
    </message>
    <message>
        <source>Moving failed for </source>
        <translation>Verschieben fehlgeschlagen für </translation>
    </message>
    <message>
        <source>Deletion failed</source>
        <translation>Löschen fehlgeschlagen</translation>
    </message>
    <message>
        <source>Deletion failed for </source>
        <translation>Löschen fehlgeschlagen für </translation>
    </message>
    <message>
        <source>Confirm Deletion</source>
        <translation>Löschen bestätigen</translation>
    </message>
    <message>
        <source>1 file cannot be moved to the trash:</source>
        <translation>1 Datei kann nicht in den Papierkorb verschoben werden:</translation>
    </message>
    <message>
        <source>%1 files cannot be moved to the trash:</source>
        <translation>%L1 Dateien können nicht in den Papierkorb verschoben werden:</translation>
    </message>
    <message>
        <source>... and %1 more (the log names each)</source>
        <translation>… und %L1 weitere (das Protokoll nennt jede)</translation>
    </message>
    <message>
        <source>Do you really want to delete them for good?
Note: The files will not be moved to the recycle bin...</source>
        <translation>Wollen Sie sie wirklich endgültig löschen?
Hinweis: Die Dateien werden nicht in den Papierkorb verschoben …</translation>
    </message>
    <message>
        <source>Confirm open</source>
        <translation>Öffnen bestätigen</translation>
    </message>
    <message>
        <source>Do you really want to open %1 images?</source>
        <translation>Wollen Sie wirklich %L1 Bilder öffnen?</translation>
    </message>
    <message>
        <source>Clipboard Operation failed</source>
        <translation>Zwischenablage fehlgeschlagen</translation>
    </message>
    <message>
        <source>Could not copy image to clipboard</source>
        <translation>Das Bild konnte nicht in die Zwischenablage kopiert werden</translation>
    </message>
    <message>
        <source>Open failed</source>
        <translation>Öffnen fehlgeschlagen</translation>
    </message>
    <message>
        <source>There is no program to open %1.
Install a viewer, or choose a default application for this kind of file in the desktop&apos;s settings.</source>
        <translation>Es gibt kein Programm, das %1 öffnet.
Installieren Sie einen Betrachter oder wählen Sie in den Einstellungen der Arbeitsumgebung eine Standardanwendung für diese Art von Datei.</translation>
    </message>
    <message>
        <source>the folders of the link&apos;s target or of the destination cannot be resolved</source>
        <translation>die Ordner des Verknüpfungsziels oder des Zielordners lassen sich nicht auflösen</translation>
    </message>
    <message>
        <source>the file is gone</source>
        <translation>die Datei ist nicht mehr da</translation>
    </message>
    <message>
        <source>the new name is empty</source>
        <translation>der neue Name ist leer</translation>
    </message>
    <message>
        <source>a name may not hold &quot;/&quot;</source>
        <translation>ein Name darf kein „/“ enthalten</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be a file name</source>
        <translation>„%1“ kann kein Dateiname sein</translation>
    </message>
    <message>
        <source>the name is too long (at most %1 bytes)</source>
        <translation>der Name ist zu lang (höchstens %1 Bytes)</translation>
    </message>
    <message>
        <source>the file already has this name</source>
        <translation>die Datei hat diesen Namen schon</translation>
    </message>
    <message>
        <source>&quot;%1&quot; exists already</source>
        <translation>„%1“ gibt es schon</translation>
    </message>
    <message>
        <source>the volume is read-only</source>
        <translation>der Datenträger ist schreibgeschützt</translation>
    </message>
    <message>
        <source>the folder is read-only</source>
        <translation>der Ordner ist schreibgeschützt</translation>
    </message>
    <message>
        <source>the name is too long</source>
        <translation>der Name ist zu lang</translation>
    </message>
    <message>
        <source>Rename failed</source>
        <translation>Umbenennen fehlgeschlagen</translation>
    </message>
    <message>
        <source>Cannot rename %1: %2.</source>
        <translation>%1 kann nicht umbenannt werden: %2.</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>In den Papierkorb verschieben</translation>
    </message>
    <message>
        <source>Move the selected image to the trash?</source>
        <translation>Das ausgewählte Bild in den Papierkorb verschieben?</translation>
    </message>
    <message>
        <source>Move the %1 selected images to the trash?</source>
        <translation>Die %L1 ausgewählten Bilder in den Papierkorb verschieben?</translation>
    </message>
    <message>
        <source>from 1 group</source>
        <translation>aus 1 Gruppe</translation>
    </message>
    <message>
        <source>from %1 groups</source>
        <translation>aus %1 Gruppen</translation>
    </message>
    <message>
        <source>Do you really want to delete %1?
Note: The files will be moved to the trash...</source>
        <translation>Wollen Sie %1 wirklich löschen?
Hinweis: Die Dateien werden in den Papierkorb verschoben …</translation>
    </message>
    <message>
        <source>Cannot move to directories currently loaded</source>
        <translation>In gerade geladene Ordner kann nicht verschoben werden</translation>
    </message>
    <message>
        <source>Cannot copy to directories currently loaded</source>
        <translation>In gerade geladene Ordner kann nicht kopiert werden</translation>
    </message>
</context>
<context>
    <name>flickrImgSearchXmlReader</name>
    <message>
        <source>The file is no flickr photo search result xml file.</source>
        <translation>Die Datei ist kein XML-Ergebnis einer Flickr-Fotosuche.</translation>
    </message>
</context>
<context>
    <name>fullImageView</name>
    <message>
        <source>Full-window view</source>
        <translation>Fensteransicht</translation>
    </message>
    <message>
        <source>reading...</source>
        <translation>wird gelesen …</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%L1 von %L2</translation>
    </message>
    <message>
        <source>slide show paused</source>
        <translation>Diaschau angehalten</translation>
    </message>
    <message>
        <source>slide show</source>
        <translation>Diaschau</translation>
    </message>
    <message>
        <source>Full-window view: %1. Left and Right show the previous and next picture, plus and minus zoom, 1 shows the actual size, 0 fits, the arrow keys move a picture larger than the window, F5 starts or stops a slide show, Space pauses it, Escape returns to the canvas.</source>
        <translation>Fensteransicht: %1. Links und Rechts zeigen das vorige und das nächste Bild, Plus und Minus zoomen, 1 zeigt die wahre Größe, 0 passt ein, die Pfeiltasten verschieben ein Bild, das größer als das Fenster ist, F5 startet oder beendet eine Diaschau, Leertaste hält sie an, Escape kehrt zur Fläche zurück.</translation>
    </message>
</context>
<context>
    <name>internetLoad</name>
    <message>
        <source>No answer within the search&apos;s %1 seconds: %2</source>
        <translation>Keine Antwort innerhalb der %1 Sekunden der Suche: %2</translation>
    </message>
</context>
<context>
    <name>optionDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Apply typed value</source>
        <translation>Eingegebenen Wert übernehmen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>photoActions</name>
    <message>
        <source>Rename...</source>
        <translation>Umbenennen …</translation>
    </message>
    <message>
        <source>Rotate Clockwise</source>
        <translation>Im Uhrzeigersinn drehen</translation>
    </message>
    <message>
        <source>Rotate Counter-Clockwise</source>
        <translation>Gegen den Uhrzeigersinn drehen</translation>
    </message>
    <message>
        <source>Flip Horizontally</source>
        <translation>Waagrecht spiegeln</translation>
    </message>
    <message>
        <source>Flip Vertically</source>
        <translation>Senkrecht spiegeln</translation>
    </message>
    <message>
        <source>Rating</source>
        <translation>Bewertung</translation>
    </message>
    <message>
        <source>No Rating</source>
        <translation>Keine Bewertung</translation>
    </message>
    <message numerus="yes">
        <source>%n Star(s)</source>
        <translation>
            <numerusform>%n Stern</numerusform>
            <numerusform>%n Sterne</numerusform>
        </translation>
    </message>
    <message>
        <source>Rejected</source>
        <translation>Abgelehnt</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Drehen</translation>
    </message>
    <message>
        <source>%1 is no JPEG: it can only be turned by writing its pixels again, which loses quality in a compressing format. Write it again turned?</source>
        <translation>%1 ist kein JPEG: Es lässt sich nur drehen, indem seine Pixel neu geschrieben werden, was in einem komprimierenden Format Qualität kostet. Gedreht neu schreiben?</translation>
    </message>
    <message>
        <source>Cannot turn %1: %2</source>
        <translation>%1 kann nicht gedreht werden: %2</translation>
    </message>
    <message>
        <source>Cannot rate %1: %2</source>
        <translation>%1 kann nicht bewertet werden: %2</translation>
    </message>
</context>
<context>
    <name>renameDialog</name>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>New name</source>
        <translation>Neuer Name</translation>
    </message>
    <message>
        <source>&amp;New name:</source>
        <translation>&amp;Neuer Name:</translation>
    </message>
    <message>
        <source>&amp;Keep the extension</source>
        <translation>Endung &amp;behalten</translation>
    </message>
</context>
<context>
    <name>sortOptionsDialog</name>
    <message>
        <source>Sort Options</source>
        <translation>Sortieroptionen</translation>
    </message>
    <message>
        <source>Image Spacing: </source>
        <translation>Bildabstand: </translation>
    </message>
</context>
<context>
    <name>startup</name>
    <message>
        <source>Tavelin shows the pictures of folders sorted by similarity.</source>
        <translation>Tavelin zeigt die Bilder von Ordnern nach Ähnlichkeit geordnet.</translation>
    </message>
    <message>
        <source>folder</source>
        <translation>ordner</translation>
    </message>
    <message>
        <source>Folders to show at the start.</source>
        <translation>Ordner, die beim Start gezeigt werden.</translation>
    </message>
    <message>
        <source>[FOLDER...]</source>
        <translation>[ORDNER …]</translation>
    </message>
</context>
<context>
    <name>tavelinMainWindow</name>
    <message>
        <source>Explorer</source>
        <translation>Explorer</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Image Search</source>
        <translation>Bildsuche</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Canvas and tools</source>
        <translation>Fläche und Werkzeuge</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Exit Tavelin</source>
        <translation>Tavelin beenden</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>Open Folder...</source>
        <translation>Ordner öffnen …</translation>
    </message>
    <message>
        <source>Open a folder and show its images</source>
        <translation>Einen Ordner öffnen und seine Bilder zeigen</translation>
    </message>
    <message>
        <source>Ctrl+Shift+O</source>
        <translation>Ctrl+Shift+O</translation>
    </message>
    <message>
        <source>Background Color</source>
        <translation>Hintergrundfarbe</translation>
    </message>
    <message>
        <source>Change Background Color</source>
        <translation>Hintergrundfarbe ändern</translation>
    </message>
    <message>
        <source>Ctrl+B</source>
        <translation>Ctrl+B</translation>
    </message>
    <message>
        <source>Sort By Name</source>
        <translation>Nach Name sortieren</translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation>Ctrl+N</translation>
    </message>
    <message>
        <source>Sort By Size</source>
        <translation>Nach Größe sortieren</translation>
    </message>
    <message>
        <source>Ctrl+I</source>
        <translation>Ctrl+I</translation>
    </message>
    <message>
        <source>Sort By Date</source>
        <translation>Nach Datum sortieren</translation>
    </message>
    <message>
        <source>Ctrl+D</source>
        <translation>Ctrl+D</translation>
    </message>
    <message>
        <source>Sort By Color</source>
        <translation>Nach Farbe sortieren</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Sort By Similarity</source>
        <translation>Nach Ähnlichkeit sortieren</translation>
    </message>
    <message>
        <source>Find Duplicates</source>
        <translation>Duplikate finden</translation>
    </message>
    <message>
        <source>Reset Zoom</source>
        <translation>Zoom zurücksetzen</translation>
    </message>
    <message>
        <source>Ctrl+Z</source>
        <translation>Ctrl+Z</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Fullscreen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>F11</source>
        <translation>F11</translation>
    </message>
    <message>
        <source>Full-Window View</source>
        <translation>Fensteransicht</translation>
    </message>
    <message>
        <source>The current picture over the whole canvas</source>
        <translation>Das aktuelle Bild über die ganze Fläche</translation>
    </message>
    <message>
        <source>Show File Names</source>
        <translation>Dateinamen zeigen</translation>
    </message>
    <message>
        <source>Preview on Mouse Over</source>
        <translation>Vorschau beim Überfahren</translation>
    </message>
    <message>
        <source>Resort on Move or Delete</source>
        <translation>Nach Verschieben oder Löschen neu sortieren</translation>
    </message>
    <message>
        <source>Search Options</source>
        <translation>Suchoptionen</translation>
    </message>
    <message>
        <source>Sort Options</source>
        <translation>Sortieroptionen</translation>
    </message>
    <message>
        <source>Disable all warnings</source>
        <translation>Alle Warnungen abschalten</translation>
    </message>
    <message>
        <source>Show hidden files</source>
        <translation>Versteckte Dateien zeigen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Menu bar</source>
        <translation>Menüleiste</translation>
    </message>
    <message>
        <source>Sort and view tools</source>
        <translation>Werkzeuge zum Sortieren und Ansehen</translation>
    </message>
    <message>
        <source>The sort orders of the canvas, zoom, full canvas and background colour</source>
        <translation>Die Sortierungen der Fläche, Zoom, ganze Fläche und Hintergrundfarbe</translation>
    </message>
    <message>
        <source>More tools</source>
        <translation>Weitere Werkzeuge</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Reverse Order</source>
        <translation>Umgekehrte Reihenfolge</translation>
    </message>
    <message>
        <source>The name, date and size lists from Z to A, the newest or the smallest first</source>
        <translation>Die Listen nach Name, Datum und Größe von Z bis A, das neueste oder das kleinste zuerst</translation>
    </message>
    <message>
        <source>Slide Show</source>
        <translation>Diaschau</translation>
    </message>
    <message>
        <source>The pictures one after another from the current one</source>
        <translation>Die Bilder nacheinander ab dem aktuellen</translation>
    </message>
    <message>
        <source>Slide Show Interval...</source>
        <translation>Diaschau-Intervall …</translation>
    </message>
    <message>
        <source>How long the slide show shows each picture</source>
        <translation>Wie lange die Diaschau jedes Bild zeigt</translation>
    </message>
    <message>
        <source>Slide Show Interval</source>
        <translation>Diaschau-Intervall</translation>
    </message>
    <message>
        <source>Seconds per picture:</source>
        <translation>Sekunden je Bild:</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Neu laden</translation>
    </message>
    <message>
        <source>Scan the loaded folders again and show what changed</source>
        <translation>Die geladenen Ordner erneut einlesen und zeigen, was sich geändert hat</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>File names under the pictures drawn large enough for them</source>
        <translation>Dateinamen unter den Bildern, die groß genug dafür gezeigt werden</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>&amp;Info</source>
        <translation>&amp;Info</translation>
    </message>
    <message>
        <source>Load Subdirectories</source>
        <translation>Unterordner laden</translation>
    </message>
</context>
<context>
    <name>tavelinWidget</name>
    <message>
        <source>Image canvas</source>
        <translation>Bildfläche</translation>
    </message>
    <message>
        <source>The images of the selected folders, sorted by similarity or as a list. Click to select, shift-drag to select a region, drag to pan, use the wheel to zoom and double-click to open an image.</source>
        <translation>Die Bilder der ausgewählten Ordner, nach Ähnlichkeit oder als Liste geordnet. Klicken wählt aus, Ziehen mit Umschalt wählt einen Bereich, Ziehen verschiebt, das Mausrad zoomt und ein Doppelklick öffnet ein Bild.</translation>
    </message>
    <message>
        <source>Load and sort images</source>
        <translation>Bilder laden und sortieren</translation>
    </message>
    <message>
        <source>Please select a search folder from the explorer!</source>
        <translation>Bitte wählen Sie im Explorer einen Ordner für die Suche!</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Please enter a keyword !</source>
        <translation>Bitte geben Sie einen Suchbegriff ein!</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>No images found !</source>
        <translation>Keine Bilder gefunden!</translation>
    </message>
    <message>
        <source>No duplicates found.</source>
        <translation>Keine Duplikate gefunden.</translation>
    </message>
    <message>
        <source>Search images</source>
        <translation>Bilder suchen</translation>
    </message>
    <message>
        <source>Selected folder does not contain any images.
Please select another search folder.</source>
        <translation>Der ausgewählte Ordner enthält keine Bilder.
Bitte wählen Sie einen anderen Ordner für die Suche.</translation>
    </message>
    <message>
        <source>Internet search failed</source>
        <translation>Internetsuche fehlgeschlagen</translation>
    </message>
    <message>
        <source>No folder selected</source>
        <translation>Kein Ordner ausgewählt</translation>
    </message>
    <message>
        <source>Selected folder does not contain image files.</source>
        <translation>Der ausgewählte Ordner enthält keine Bilddateien.</translation>
    </message>
    <message>
        <source>Selected folders do not contain image files.</source>
        <translation>Die ausgewählten Ordner enthalten keine Bilddateien.</translation>
    </message>
    <message>
        <source>Selected folder contains one image file.</source>
        <translation>Der ausgewählte Ordner enthält eine Bilddatei.</translation>
    </message>
    <message>
        <source>Selected folder contains %1 image files.</source>
        <translation>Der ausgewählte Ordner enthält %L1 Bilddateien.</translation>
    </message>
    <message>
        <source>Selected folders contain one image file.</source>
        <translation>Die ausgewählten Ordner enthalten eine Bilddatei.</translation>
    </message>
    <message>
        <source>Selected folders contain %1 image files.</source>
        <translation>Die ausgewählten Ordner enthalten %L1 Bilddateien.</translation>
    </message>
    <message>
        <source>

Use %1- or Shift-click to add more folders.</source>
        <translation>

Mit %1- oder Umschalt-Klick fügen Sie weitere Ordner hinzu.</translation>
    </message>
    <message>
        <source>Choose a folder in the Explorer on the left, or File → Open Folder...</source>
        <translation>Wählen Sie links im Explorer einen Ordner oder Datei → Ordner öffnen …</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Could not open image file </source>
        <translation>Die Bilddatei konnte nicht geöffnet werden: </translation>
    </message>
    <message>
        <source>Image actions</source>
        <translation>Bildaktionen</translation>
    </message>
    <message>
        <source>View in full window</source>
        <translation>Im ganzen Fenster ansehen</translation>
    </message>
    <message>
        <source>Copy selected images</source>
        <translation>Ausgewählte Bilder kopieren</translation>
    </message>
    <message>
        <source>Move selected images</source>
        <translation>Ausgewählte Bilder verschieben</translation>
    </message>
    <message>
        <source>Delete selected images</source>
        <translation>Ausgewählte Bilder löschen</translation>
    </message>
    <message>
        <source>Resort</source>
        <translation>Neu sortieren</translation>
    </message>
    <message>
        <source>Find Duplicates</source>
        <translation>Duplikate finden</translation>
    </message>
    <message>
        <source>Select all but the largest of each group</source>
        <translation>Alle außer dem größten jeder Gruppe auswählen</translation>
    </message>
    <message>
        <source>Search for copies</source>
        <translation>Nach Kopien suchen</translation>
    </message>
    <message>
        <source>Open selected images</source>
        <translation>Ausgewählte Bilder öffnen</translation>
    </message>
    <message>
        <source>Copy selected image to clipboard</source>
        <translation>Ausgewähltes Bild in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>Clear selection</source>
        <translation>Auswahl aufheben</translation>
    </message>
    <message>
        <source>Invert selection</source>
        <translation>Auswahl umkehren</translation>
    </message>
    <message>
        <source>Search stopped: one image found.</source>
        <translation>Suche angehalten: ein Bild gefunden.</translation>
    </message>
    <message>
        <source>Search stopped: %1 images found.</source>
        <translation>Suche angehalten: %L1 Bilder gefunden.</translation>
    </message>
    <message>
        <source>Similar shots</source>
        <translation>Ähnliche Aufnahmen</translation>
    </message>
    <message>
        <source>Copies</source>
        <translation>Kopien</translation>
    </message>
    <message>
        <source>Select all but the sharpest of each group</source>
        <translation>Alle außer dem schärfsten jeder Gruppe auswählen</translation>
    </message>
    <message>
        <source>Scanning directories, please wait... Press ESC to abort...</source>
        <translation>Ordner werden durchsucht, bitte warten … Esc bricht ab …</translation>
    </message>
    <message>
        <source>
Images in subfolders are loaded with Options &gt; Load Subdirectories.</source>
        <translation>
Bilder in Unterordnern werden mit Optionen &gt; Unterordner laden geladen.</translation>
    </message>
    <message>
        <source>Select Destination Directory</source>
        <translation>Zielordner wählen</translation>
    </message>
</context>
<context>
    <name>urlThumbLoadDispatcher</name>
    <message>
        <source>JPEG load failed</source>
        <translation>Laden des JPEG fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>urlThumbLoader</name>
    <message>
        <source>Not a web address: %1</source>
        <translation>Keine Webadresse: %1</translation>
    </message>
</context>
<context>
    <name>yahooImgSearchV1XmlReader</name>
    <message>
        <source>The file is no yahoo Image Search API V1 file.</source>
        <translation>Die Datei ist keine Datei der Yahoo Image Search API V1.</translation>
    </message>
</context>
</TS>

# Prints the IPA Font License from the font package's copyright file
# (fonts-ipafont-gothic's debian/copyright): the Files and Copyright lines of
# the font files' stanza, then the licence's text.
/^Files: \*\.ttf/ { header = 1 }
header && /^(Files|Copyright):/ { print; next }
header && /^License:/ { header = 0; next }
/^License: IPA-1$/ { licence = 1; header = 0; print "License: IPA Font License Agreement v1.0"; next }
licence && /^[^ ]/ { licence = 0 }
licence { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }

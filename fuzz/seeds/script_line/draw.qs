draw 1 1 0 20 2 640 720 1 "a ""b"" c.png"

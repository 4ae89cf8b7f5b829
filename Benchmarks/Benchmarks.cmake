# name                      modules it links
